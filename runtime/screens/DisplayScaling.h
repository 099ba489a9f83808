#ifndef DISPLAYSCALING_H
#define DISPLAYSCALING_H

#include <QString>
#include <QVariant>

class QFont;

// Scales the geometry and font values of a screen resource to a display of
// another size (models 5, 9 and 13 with adaptive resolution). Only when both
// factors differ from 1 is anything scaled.
class DisplayScaling
{
public:
    DisplayScaling() = default;
    DisplayScaling(bool enabled, float scaleX, float scaleY);

    bool isActive() const { return m_active; }
    // The value of the resource key `key`, scaled by its type.
    QVariant scale(const QString &key, const QVariant &value) const;

private:
    QFont scaledFont(const QFont &font) const;
    QByteArray scaledFontMap(const QByteArray &bytes) const;
    // The states of a lamp or button with every font of every state scaled.
    QByteArray scaledStatusData(const QByteArray &bytes) const;

    bool m_active = false;
    float m_sx = 1.0f;
    float m_sy = 1.0f;
};

#endif
