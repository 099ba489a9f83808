#ifndef NTLINKLINE_H
#define NTLINKLINE_H

// The serial line as the NT Link probe uses it while it owns it: reads with
// a time limit of their own, so the port's time-out is left alone.
class NtlinkLine
{
public:
    virtual ~NtlinkLine() = default;
    virtual bool isOpen() = 0;
    // Up to size bytes, waiting at most timeoutMs for the first; 0 for none.
    virtual int read(void *buffer, int size, int timeoutMs) = 0;
    virtual int write(const void *data, int size) = 0;
    // Drops what is buffered in both directions.
    virtual void flush() = 0;
};

#endif
