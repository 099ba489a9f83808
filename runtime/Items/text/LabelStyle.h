#ifndef LABELSTYLE_H
#define LABELSTYLE_H

#include <QPen>
#include <QString>

#include <memory>

class QSSLabel;

// What a static text takes from its style sheet: a hidden styled label that
// carries the sheet for the palette, and the border line the sheet gives.
// Only a complete border line (width, style and colour) draws a frame.
class LabelStyle
{
public:
    LabelStyle();
    ~LabelStyle();
    LabelStyle(const LabelStyle &) = delete;
    LabelStyle &operator=(const LabelStyle &) = delete;

    QSSLabel *label() const { return m_label.get(); }
    // Reads the border out of the sheet's lines after its label selector.
    void parseBorder(const QString &styleSheet);
    // The frame's pen: the border when complete, else no pen.
    QPen framePen() const;

    bool borderComplete = false;
    QString borderColor;
    int borderWidth = 1;
    int borderStyle = 0;

private:
    enum class LineEnd { Complete, Incomplete, Skip };
    LineEnd parseBorderLine(const QByteArray &line);
    bool readValue(QByteArray token);

    std::unique_ptr<QSSLabel> m_label;
};

#endif
