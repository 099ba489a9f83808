#ifndef IPLINEEDIT_H
#define IPLINEEDIT_H

#include "PanelWidgetsGlobal.h"
#include "QSSLineEdit.h"

// An IPv4 address editor: only dotted quads of 0..255 can be typed, and the
// number keyboard comes up for it.
class PANELWIDGETS_EXPORT IpLineEdit : public QSSLineEdit
{
    Q_OBJECT

public:
    explicit IpLineEdit(QWidget *parent = nullptr);

    // The address, or "" while the text is no whole address yet: a half-typed
    // address must never reach the network settings.
    QString IPText() const;
    // Shows `ip` when it is a whole address; anything else leaves the editor
    // as it was and returns false.
    bool setIPText(const QString &ip);

    static bool isAddress(const QString &text);
};

#endif
