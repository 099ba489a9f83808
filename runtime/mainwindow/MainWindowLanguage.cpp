#include "MainWindow.h"

#include "CalendarLineEdit.h"
#include "DateTimeField.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "PanelDebug.h"
#include "RuntimeIni.h"
#include "ScreenScene.h"
#include "ScreenView.h"
#include "TextField.h"
#include "TranslationCatalogueValidator.h"
#include "UserModel.h"
#include "UtilsHelper.h"

#include <QApplication>
#include <QFile>
#include <QTextCodec>
#include <QTranslator>

namespace {

constexpr int kLanguageBufferBytes = 256;
constexpr int kLanguageRegisterBytes = 24;

} // namespace

// The language is given by name or by its number in the project's language
// table; tag references and toggling come with the other panel settings.
void MainWindow::SetLanguage(const QString &arguments)
{
    if (runOnGuiThread([=] { SetLanguage(arguments); }))
        return;
    if (!m_translator)
        m_translator = new QTranslator(this);
    QString name = arguments;
    bool isNumber = false;
    const int number = arguments.toInt(&isNumber);
    if (arguments.endsWith(QLatin1String("%1")) || arguments == QLatin1String("0")) {
        PANEL_DEBUG << "language by tag or toggling is not supported yet:" << arguments;
        return;
    }
    if (isNumber) {
        if (!m_project.languageNumbers.contains(number))
            return;
        name = m_project.languageNumbers.value(number);
    }
    const QString file = QStringLiteral(":/images/%1.qm").arg(name);
    m_translator->setObjectName(file);
    if (!QFile::exists(file)) {
        PANEL_DEBUG << file << "does not exist!";
        return;
    }
    setUpdatesEnabled(false);
    m_currentLanguage = name;
    QCoreApplication::removeTranslator(m_translator);
    // Qt trusts the offsets inside a catalogue and follows them on every
    // lookup: a damaged one is left out and the texts show as without one.
    QString damage;
    if (!TranslationCatalogueValidator::checkFile(file, &damage))
        PANEL_WARNING << file << "is damaged, texts stay untranslated:" << damage;
    // Installing raises the language change that translates the screens again.
    else if (m_translator->load(file))
        QCoreApplication::installTranslator(m_translator);
    if (m_project.languageFonts.contains(name)) {
        const QString code = m_project.languageCodes.value(name);
        TextField::setCurrentI18n(code);
        HMIMetaInfo::setCurrentI18n(code);
        HMIMetaInfo::setCurrentI18nFont(m_project.languageFonts.value(name));
    }
    // Day names follow the language; the fields show them at once.
    DateTimeField::setLocaleName(name);
    for (DateTimeField *field : m_polled.dateTimeFields.items())
        field->slot_timeout();
    if (m_mainView) {
        if (auto *scene = qobject_cast<ScreenScene *>(m_mainView->scene())) {
            const QFont font = scene->languageFont();
            scene->setFont(font);
            m_mainView->setFont(font);
            m_mainView->viewport()->setFont(font);
        }
    }
    {
        const auto ini = RuntimeIni::open(m_projectPath);
        ini->setValue(QStringLiteral("StartLanguage"), name);
        ini->sync();
    }
    UtilsHelper::sync();
    // Registers 9178 on hold the name, GBK-encoded, in 12 words.
    QByteArray buffer(kLanguageBufferBytes, '\0');
    if (QTextCodec *gbk = QTextCodec::codecForName("GBK")) {
        const QByteArray encoded = gbk->fromUnicode(name).left(kLanguageBufferBytes);
        buffer.replace(0, encoded.size(), encoded);
    }
    writeRegisters(kRegisterLanguage, buffer.left(kLanguageRegisterBytes), kTextRegisters);
    setUpdatesEnabled(true);
}

void MainWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        userModel()->retranslateDialogs();
        CalendarLineEdit::retranslateCalendar();
        retranslateReports();
        languageChange();
    }
    QWidget::changeEvent(event);
}

void MainWindow::retranslateScenes()
{
    for (ScreenScene *scene : qAsConst(m_loadedScenes)) {
        scene->setFont(scene->languageFont());
        scene->retranslateItems(scene->items());
    }
}
