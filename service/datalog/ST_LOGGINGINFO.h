#ifndef ST_LOGGINGINFO_H
#define ST_LOGGINGINFO_H

#include <QString>

// The ring state of one data or alarm log, mirrored in DataLogFileInfo /
// AlarmLogFileInfo. Readers of the tables rely on LineCount (valid rows) and
// CurrPos (newest row).
struct ST_LOGGINGINFO
{
    QString RecordName;
    int LineCount = 0;  // valid rows, at most MaxCount
    int MaxCount = 0;   // ring size
    int CurrPos = 0;    // newest row, 1-based; 0 = none yet
    int SeqNum = 0;     // a value at or above MaxCount turns every write into an update
    int OldPos = -1;    // insertion mark: positions above it do not exist in the table yet

    bool operator==(const ST_LOGGINGINFO &o) const
    {
        return RecordName == o.RecordName && LineCount == o.LineCount && MaxCount == o.MaxCount
            && CurrPos == o.CurrPos && SeqNum == o.SeqNum && OldPos == o.OldPos;
    }
    bool operator!=(const ST_LOGGINGINFO &o) const { return !(*this == o); }
};

#endif
