#ifndef SERVICEERRORTEXTS_H
#define SERVICEERRORTEXTS_H

#include <QString>

// Texts of the communication error codes that clients of the panel's
// network links report.
class ServiceErrorTexts
{
public:
    ServiceErrorTexts() = delete;

    // The translated text of a known code; otherwise the code in lower-case
    // hexadecimal digits without prefix ("0" for 0).
    static QString text(unsigned code);
};

#endif
