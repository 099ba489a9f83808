/*
 * Shows one of three texts in a single read-only view, each chosen by its own button. m_shownText
 * records which text is in the view, and the click slots return early when theirs is already
 * there. Opening the page or changing the language goes through showLicence(), which gets past
 * that early return.
 */
#include "AboutProtocolPage.h"

#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// The Qt library the panel runs on is Debian 12's build; its sources are
// that source package.
const char kQtSources[] = "https://sources.debian.org/src/qtbase-opensource-src/5.15.8+dfsg-11+deb12u3/";

} // namespace

AboutProtocolPage::AboutProtocolPage(QWidget *parent)
    : QWidget(parent),
      m_textView(new QTextEdit(this)),
      m_headingLabel(new QLabel(this)),
      m_qtLinkButton(new QPushButton(this)),
      m_commercialLinkButton(new QPushButton(this)),
      m_licenceButton(new QPushButton(this))
{
    m_textView->setReadOnly(true);
    m_textView->setFrameShape(QFrame::NoFrame);
    for (QPushButton *button : { m_qtLinkButton, m_commercialLinkButton, m_licenceButton })
        button->setMinimumSize(120, 40);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_qtLinkButton);
    buttons->addWidget(m_commercialLinkButton);
    buttons->addWidget(m_licenceButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_headingLabel);
    layout->addLayout(buttons);
    layout->addWidget(m_textView, 1);
    connect(m_qtLinkButton, &QPushButton::clicked, this, &AboutProtocolPage::slot_click1);
    connect(m_commercialLinkButton, &QPushButton::clicked, this, &AboutProtocolPage::slot_click2);
    connect(m_licenceButton, &QPushButton::clicked, this, &AboutProtocolPage::slot_click3);
    // Sets the captions only; the text view stays empty until the first showEvent().
    retranslateUi();
}

void AboutProtocolPage::showEvent(QShowEvent *event)
{
    showLicence();
    QWidget::showEvent(event);
}

// The view is refilled as well as the captions, since its text may be a translated message. This
// takes the reader back to the licence, whichever text was open.
void AboutProtocolPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslateUi();
        showLicence();
    }
    QWidget::changeEvent(event);
}

void AboutProtocolPage::showLicence()
{
    // Any value but Licence would do: if m_shownText were still Licence from the last opening,
    // slot_click3() would return without reading the file.
    m_shownText = QtSources;   // whatever was shown: load it anew
    slot_click3(false);
}

void AboutProtocolPage::slot_click1(bool)
{
    if (m_shownText == QtSources)
        return;
    m_textView->setPlainText(tr("The Qt library of this panel is built from the sources at:\n%1")
                                 .arg(QLatin1String(kQtSources)));
    m_shownText = QtSources;
}

void AboutProtocolPage::slot_click2(bool)
{
    if (m_shownText == OtherLibraries)
        return;
    showFile(QStringLiteral("LICENSE.LIBRARIES"));
    // Recorded even if the file did not open, so a second click does not retry until another text
    // has been shown.
    m_shownText = OtherLibraries;
}

void AboutProtocolPage::slot_click3(bool)
{
    if (m_shownText == Licence)
        return;
    showFile(QStringLiteral("LICENSE.LGPL"));
    m_shownText = Licence;
}

void AboutProtocolPage::showFile(const QString &name)
{
    // A bare name is looked up in the current working folder. An empty file gives an empty view,
    // not the error text.
    QFile file(name);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        m_textView->setPlainText(QString::fromUtf8(file.readAll()));
    else
        m_textView->setPlainText(tr("file open error!"));
}

void AboutProtocolPage::retranslateUi()
{
    setWindowTitle(tr("About the open source statement"));
    m_headingLabel->setText(tr("About Protocol Info"));
    m_qtLinkButton->setText(tr("Qt library connection"));
    m_commercialLinkButton->setText(tr("Commercial library connection"));
    m_licenceButton->setText(tr("Deployment Agreement"));
}
