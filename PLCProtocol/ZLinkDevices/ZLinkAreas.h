#ifndef ZLINKAREAS_H
#define ZLINKAREAS_H

#include "AddrTypeInfo.h"

namespace UDRuntime {
class TagNode;
}

// The area tables of the maker's link devices, rows from area 32 on.
namespace ZLinkAreas {

enum Table { G1M, G5M, CX, G3M };

// The row of `area` in `table`; false outside it.
bool row(Table table, int area, AddrTypeInfo &info);
// The same for a tag's area.
bool tagRow(Table table, const UDRuntime::TagNode *tag, AddrTypeInfo &info);

} // namespace ZLinkAreas

#endif
