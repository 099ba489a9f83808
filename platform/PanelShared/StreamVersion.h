#ifndef STREAMVERSION_H
#define STREAMVERSION_H

#include <QtCore/QDataStream>

// Project files, supervisor messages and stored blobs were written by panels
// running Qt 4.8: every stream over them uses that version, never Qt 5's default.
constexpr QDataStream::Version kProjectStreamVersion = QDataStream::Qt_4_8;

inline void setProjectStreamVersion(QDataStream &stream)
{
    stream.setVersion(kProjectStreamVersion);
}

#endif
