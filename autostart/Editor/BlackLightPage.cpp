/*
 * Lets the operator try a brightness on the real display before keeping it. The buttons and the
 * slider both lead to preview(), which limits the level, moves the slider and sets the backlight
 * without storing anything. Apply stores the level and sends it to the runtime; hiding the page
 * without Apply sets the backlight back to the value read in showEvent().
 */
#include "BlackLightPage.h"

#include "RuntimeSettings.h"
#include "StreamVersion.h"
#include "TcpServer.h"
#include "UtilsHelper.h"

#include <QDataStream>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *stepButton(QWidget *parent, const QString &icon, const QString &fallback)
{
    auto *button = new QToolButton(parent);
    if (QFile::exists(icon))
        button->setIcon(QIcon(icon));
    else
        button->setText(fallback);
    button->setIconSize(QSize(40, 40));
    button->setFixedSize(48, 48);
    return button;
}

} // namespace

BlackLightPage::BlackLightPage(QWidget *parent)
    : QWidget(parent),
      m_darkerButton(stepButton(this, QStringLiteral(":/images/dark.png"), QStringLiteral("-"))),
      m_brightnessSlider(new QSlider(Qt::Horizontal, this)),
      m_brighterButton(stepButton(this, QStringLiteral(":/images/bright.png"), QStringLiteral("+"))),
      m_applyButton(new QPushButton(this))
{
    // The slider reaches down to 0 although 30 is the lowest level: dragging it to 12 makes
    // preview() set it back to 30.
    m_brightnessSlider->setRange(0, kHighest);
    m_brightnessSlider->setFixedHeight(34);
    m_applyButton->setMinimumSize(120, 40);
    auto *row = new QHBoxLayout;
    row->addWidget(m_darkerButton);
    row->addWidget(m_brightnessSlider, 1);
    row->addWidget(m_brighterButton);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);
    layout->addWidget(m_applyButton, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    connect(m_darkerButton, &QToolButton::clicked, this, &BlackLightPage::slot_subBtnClicked);
    connect(m_brighterButton, &QToolButton::clicked, this, &BlackLightPage::slot_addBtnClicked);
    connect(m_brightnessSlider, &QSlider::valueChanged, this, &BlackLightPage::slot_sliderValueChanged);
    connect(m_applyButton, &QPushButton::clicked, this, &BlackLightPage::slot_applyBtnClicked);
    setWindowTitle(tr("Black Light"));
    m_applyButton->setText(tr("Apply"));
}

void BlackLightPage::preview(int level)
{
    // Callers may pass levels outside the range: from 95 the brighter button asks for 105 and gets
    // 100, from 30 the darker one asks for 20 and gets 30.
    m_brightness = qBound(kLowest, level, kHighest);
    {
        // Without the blocker, setValue() would call slot_sliderValueChanged() from inside this
        // method.
        const QSignalBlocker quiet(m_brightnessSlider);
        m_brightnessSlider->setValue(m_brightness);
    }
    UtilsHelper::SetBacklight(m_brightness);
}

void BlackLightPage::slot_subBtnClicked()
{
    preview(m_brightnessSlider->value() - kStep);
}

void BlackLightPage::slot_addBtnClicked()
{
    preview(m_brightnessSlider->value() + kStep);
}

void BlackLightPage::slot_sliderValueChanged(int value)
{
    if (value != m_brightness)
        preview(value);
}

void BlackLightPage::slot_applyBtnClicked()
{
    // Must be set before goback() is emitted: if that hides the page, hideEvent() would otherwise
    // take the change for an abandoned one.
    m_applied = true;
    m_brightness = m_brightnessSlider->value();
    RuntimeSettings::setValue("BlackLight", m_brightness);
    UtilsHelper::SetBacklight(m_brightness);
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    // Set before the first write, because the stream version governs how the values after it are
    // encoded.
    setProjectStreamVersion(out);
    out << qint32(m_brightness);
    TcpServer::instance()->sendMessage(QStringLiteral("BlackLightChange"), payload);
    emit goback();
}

void BlackLightPage::showEvent(QShowEvent *event)
{
    m_applied = false;
    m_savedBrightness = RuntimeSettings::getValue("BlackLight").toInt();
    m_brightness = m_savedBrightness;
    // Moving the slider to the stored value must not count as an operator's choice, so opening the
    // page leaves the backlight alone.
    const QSignalBlocker quiet(m_brightnessSlider);
    m_brightnessSlider->setValue(m_brightness);
    QWidget::showEvent(event);
}

void BlackLightPage::hideEvent(QHideEvent *event)
{
    // With 70 stored and 50 previewed, leaving sets 70 again; when nothing was changed the
    // backlight is not touched.
    if (!m_applied && m_brightness != m_savedBrightness)
        UtilsHelper::SetBacklight(m_savedBrightness);
    QWidget::hideEvent(event);
}

void BlackLightPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        setWindowTitle(tr("Black Light"));
        m_applyButton->setText(tr("Apply"));
    }
    QWidget::changeEvent(event);
}
