#ifndef DLGLOADERPROGRESS_H
#define DLGLOADERPROGRESS_H

#include <QWidget>

class QProgressBar;

namespace gcode {

// The bar a program download shows over the screen: half the screen wide,
// centred on the panel's screen.
class DlgLoaderProgress : public QWidget
{
    Q_OBJECT

public:
    explicit DlgLoaderProgress(QWidget *parent = nullptr);

    int progress() const;

public slots:
    void setProgress(int value);
    void hideLater();

private:
    QProgressBar *m_bar;
};

} // namespace gcode

#endif
