/*
 * Offers three languages as radio buttons and applies the checked one. Each show checks the button
 * of the language in use, so a choice that was not applied is dropped. Apply records a changed
 * language before it emits languageChanged(), then asks to go back; the page's own texts follow
 * through changeEvent().
 */
#include "LanguagePage.h"

#include "HMIMetaInfo.h"
#include "MainWidget.h"
#include "RuntimeSettings.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

LanguagePage::LanguagePage(QWidget *parent)
    : QWidget(parent),
      m_simplified(new QRadioButton(this)),
      m_traditional(new QRadioButton(this)),
      m_english(new QRadioButton(this)),
      m_applyButton(new QPushButton(this))
{
    // The indicators grow with the panel but never shrink below 20 pixels: a factor of 0.8 gives
    // 20, a factor of 1.5 gives 30.
    const int box = qRound(20 * qMax(1.0, double(HMIMetaInfo::wScaleFactor())));
    setStyleSheet(QStringLiteral("QRadioButton::indicator { width: %1px;height: %2px;}").arg(box).arg(box));
    m_applyButton->setMinimumSize(120, 40);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    for (QRadioButton *button : { m_simplified, m_traditional, m_english })
        layout->addWidget(button, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    layout->addWidget(m_applyButton, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    connect(m_applyButton, &QPushButton::clicked, this, &LanguagePage::slot_applyBtnClicked);
    // The cast gives null when the main widget is absent or of another class; the page then works
    // without this connection.
    if (auto *widget = qobject_cast<MainWidget *>(HMIMetaInfo::mainWidget()))
        connect(this, &LanguagePage::languageChanged, widget, &MainWidget::slot_languageChanged);
    retranslateUi();
}

QRadioButton *LanguagePage::button(const QString &code) const
{
    if (code == QLatin1String("zh_CN"))
        return m_simplified;
    // Any code other than the two Chinese ones, an empty one included, falls to English, so the
    // result is never null.
    return code == QLatin1String("zh_TW") ? m_traditional : m_english;
}

void LanguagePage::showEvent(QShowEvent *event)
{
    // Radio buttons under one parent exclude each other, so checking one clears the other two.
    button(HMIMetaInfo::currentI18n())->setChecked(true);
    QWidget::showEvent(event);
}

void LanguagePage::slot_applyBtnClicked()
{
    const QString code = m_english->isChecked()       ? QStringLiteral("en_US")
                         : m_simplified->isChecked() ? QStringLiteral("zh_CN")
                                                      : QStringLiteral("zh_TW");
    if (code != HMIMetaInfo::currentI18n()) {
        // The new code is set and stored before the signal, so a receiver that asks for the
        // current language already gets the new one.
        HMIMetaInfo::setCurrentI18n(code);
        RuntimeSettings::setValue("StartLanguage", code);
        emit languageChanged(code);
    }
    emit goback();
}

void LanguagePage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

void LanguagePage::retranslateUi()
{
    setWindowTitle(tr("Language"));
    // Each language names itself, in every language.
    m_simplified->setText(QCoreApplication::translate("VelComboBox", "简体中文"));
    m_traditional->setText(QCoreApplication::translate("VelComboBox", "繁體中文"));
    m_english->setText(QCoreApplication::translate("VelComboBox", "English"));
    m_applyButton->setText(tr("Apply"));
}
