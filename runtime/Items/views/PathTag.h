#ifndef PATHTAG_H
#define PATHTAG_H

class QString;

// Writes a file or folder path into a text tag with the operator's write
// options. A path the tag cannot hold whole is not written: cut, it would
// name another file. Nothing for tag -1. False when nothing was written.
bool writePathTag(int tagId, const QString &path);

#endif
