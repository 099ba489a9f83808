/*
 * Builds the refusal notice from the program's argument: a centred message above an "Ok" button
 * that stops the event loop. The constructor chooses the text and also reads the quiet setting
 * from the board's ini file. A quiet version mismatch must not show, so main() tests endsAtOnce()
 * before it calls showOnScreen() and starts the loop.
 */
#include "TipWidget.h"

#include "UtilsHelper.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// Chinese first, then English: the panel is sold with either.
const char kModelMismatch[] = "更新失败，设备型号不一致...\nUpdate error,Device type inconformity...";
const char kVersionMismatch[] = "主版本号不一致，请使用相同的主版本下载工程！\n"
                                "The major version is not the same,please use the same major version to "
                                "download project！";

QFont tipFont()
{
    QFont font(QStringLiteral("Droid Sans Fallback"));
    // A size in pixels stays the same whatever DPI the screen reports.
    font.setPixelSize(16);
    return font;
}

} // namespace

TipWidget::TipWidget(const QString &argument, QWidget *parent) : QWidget(parent)
{
    const bool quiet = isQuietMode();
    setWindowFlags(Qt::FramelessWindowHint);
    // main() sets the application font only after this constructor has run, so the widget, label
    // and button get theirs here.
    setFont(tipFont());
    m_label = new QLabel(this);
    m_label->setFont(tipFont());
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setMaximumSize(270, 200);
    if (argument.isEmpty() || argument == QLatin1String("-platform")) {
        m_label->setText(QCoreApplication::translate("Form", kModelMismatch, nullptr));
    } else if (argument == QLatin1String("-version")) {
        m_label->setText(QCoreApplication::translate("Form", kVersionMismatch, nullptr));
        if (quiet) {
            // No event loop runs yet, and exit() has no effect before exec(); this flag is what
            // makes main() return without showing the widget.
            m_endsAtOnce = true;
            slot_quit();
        }
    }
    auto *ok = new QPushButton(QStringLiteral("Ok"), this);
    ok->setFont(tipFont());
    ok->setFocusPolicy(Qt::NoFocus);
    ok->setMaximumSize(100, 60);
    auto *layout = new QVBoxLayout(this);
    layout->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(m_label, 0, Qt::AlignHCenter);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    layout->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    setContentsMargins(0, 10, 0, 10);
    connect(ok, &QPushButton::clicked, this, &TipWidget::slot_quit);
}

QString TipWidget::message() const
{
    return m_label->text();
}

bool TipWidget::isQuietMode()
{
    const QString path = UtilsHelper::boardPath(QStringLiteral("/home/velantra")) + QStringLiteral("/AutoTest.ini");
    if (!QFile::exists(path))
        return false;
    QSettings settings(path, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    // A missing key counts as not quiet, as do "0" and "false"; "1" or "true" makes the panel
    // quiet.
    return settings.value(QStringLiteral("/Mode/IsQuiet"), false).toBool();
}

void TipWidget::showOnScreen()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->geometry());
    showFullScreen();
}

void TipWidget::slot_quit()
{
    QCoreApplication::exit(0);
}
