#ifndef RUNTIMECATALOGUE_H
#define RUNTIMECATALOGUE_H

#include <QObject>
#include <QString>

class QTranslator;

// The runtime's own texts (its dialogs, views and notices) in the language of
// the project's current language code: "zh_CN" and the other Chinese codes
// of the mainland take the simplified catalogue, "zh_TW", "zh_HK" and "zh_MO"
// the traditional one, any other code the texts as written. The catalogue is
// installed before the project's own, so a project that translates one of
// these texts keeps its word.
class RuntimeCatalogue : public QObject
{
    Q_OBJECT
public:
    explicit RuntimeCatalogue(QObject *parent = nullptr);
    ~RuntimeCatalogue() override;

    // The catalogue a language code takes ("zh_CN", "zh_TW"), or empty.
    static QString catalogueFor(const QString &code);

    // Installs the code's catalogue in the application, above every
    // catalogue installed before, or removes the one in place when the code
    // has none. Returns the catalogue now in use.
    QString select(const QString &code);
    QString current() const { return m_current; }

private:
    QTranslator *m_translator;
    QString m_current;
};

#endif
