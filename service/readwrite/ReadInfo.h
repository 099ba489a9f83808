#ifndef READINFO_H
#define READINFO_H

// One read request of the service: op 103 one-shot read, 104 one-shot update
// read (200 is taken as 103 by the connection); priority 0 normal, 2 urgent;
// wait: the caller waits until the read has finished.
struct ReadInfo
{
    int op = 103;
    int priority = 0;
    bool wait = false;
};

#endif
