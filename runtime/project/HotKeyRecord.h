#ifndef HOTKEYRECORD_H
#define HOTKEYRECORD_H

#include <QByteArray>
#include <QList>
#include <QString>

// One hot key of ":/key.dat": the key (as the text of its key sequence, in
// the event filter's form), the screen it acts on (-1 every screen) and the
// right it needs (-1 none).
struct HotKeyRecord
{
    int keyId = 0;
    int screenId = -1;
    int authorizationId = -1;
    QString keyText;

    // The file is a stream of records up to its end; reading keeps the whole
    // records before damage and reports it through `damaged`.
    static QList<HotKeyRecord> readFile(const QByteArray &bytes, bool *damaged = nullptr);
    static QByteArray writeFile(const QList<HotKeyRecord> &records);
};

#endif
