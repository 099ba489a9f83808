#ifndef KEYOBJ_H
#define KEYOBJ_H

#include <QObject>
#include <QString>

// Relay of one hot key: the screen it acts on (-1 every screen), the right
// it needs (-1 none) and its key text; triggered() when it fires.
class KeyObj : public QObject
{
    Q_OBJECT

public:
    explicit KeyObj(QObject *parent = nullptr);

    int screenId() const { return m_screenId; }
    void setScreenId(int id);
    int authorizationId() const { return m_authorizationId; }
    void setAuthorizationId(int id) { m_authorizationId = id; }
    QString keyText() const { return m_keyText; }
    void setKeyText(const QString &text) { m_keyText = text; }

    // True without a right to hold, else asks the user model (which may offer
    // the log-on dialog).
    bool isAuthorized() const;
    void trigger() { emit triggered(); }

signals:
    void triggered();

private:
    int m_screenId = -1;
    int m_authorizationId = -1;
    QString m_keyText;
};

#endif
