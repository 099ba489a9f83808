#ifndef ZINTSYMBOL_H
#define ZINTSYMBOL_H

#include <QColor>
#include <QString>

struct zint_symbol;
class QPainter;
class QRectF;

// A libzint symbol: Code 128 with one module of whitespace each side. The
// text is encoded into zint's vector output once per text; paint draws that
// vector stretched into a rectangle in the colours of the moment. A text
// zint cannot encode shows zint's own message.
class ZintSymbol
{
public:
    ZintSymbol();
    ~ZintSymbol();
    ZintSymbol(const ZintSymbol &) = delete;
    ZintSymbol &operator=(const ZintSymbol &) = delete;

    QString text() const { return m_text; }
    void setText(const QString &text);
    bool hideText() const { return m_hideText; }
    void setHideText(bool hide);
    // Empty when the last encoding worked.
    QString error() const { return m_error; }
    int encodings() const { return m_encodings; }

    void render(QPainter *painter, const QRectF &rect, const QColor &foreground, const QColor &background) const;

private:
    void encode();

    zint_symbol *m_symbol;
    QString m_text;
    bool m_hideText = false;
    QString m_error;
    int m_encodings = 0;
};

#endif
