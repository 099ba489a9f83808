#include "MainWindow.h"

#include "CalendarLineEdit.h"
#include "DateTimeField.h"
#include "EmbedScreenView.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "PanelDebug.h"
#include "RuntimeCatalogue.h"
#include "RuntimeIniWriter.h"
#include "ScreenDialog.h"
#include "ScreenScene.h"
#include "ScreenView.h"
#include "SettingField.h"
#include "TagDataType.h"
#include "TextField.h"
#include "TranslationCatalogueValidator.h"
#include "UserModel.h"
#include "UtilsHelper.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTextCodec>
#include <QTranslator>

namespace {

constexpr int kLanguageBufferBytes = 256;
constexpr int kLanguageRegisterBytes = 24;

} // namespace

// A language by name, by its number in the project's language table, by a
// tag (a text tag names it, another gives its number), or "0": the next
// catalogue of the project in name order.
QString MainWindow::languageOf(const QString &arguments) const
{
    int number = 0;
    bool isNumber = false;
    if (SettingField::isTagReference(arguments)) {
        HMIService *service = HMIService::getHMIService();
        if (!service)
            return QString();
        const int tagId = SettingField::referencedTag(arguments);
        if (service->tagDataType(tagId) == TagType_String) {
            const QString name = service->tagValue(tagId).toString();
            return m_project.languageNumbers.values().contains(name) ? name : QString();
        }
        isNumber = SettingField::toInt(service, arguments, &number);
        if (!isNumber)
            return QString();
    } else if (arguments == QLatin1String("0")) {
        const QStringList files = QDir(QStringLiteral(":/images/")).entryList({ QStringLiteral("*.qm") }, QDir::Files,
                                                                             QDir::Name);
        if (files.isEmpty())
            return QString();
        const int current = m_translator ? files.indexOf(m_translator->objectName()) : -1;
        return files.at((current + 1) % files.size()).chopped(3);
    } else {
        number = arguments.toInt(&isNumber);
    }
    if (!isNumber)
        return arguments;
    return m_project.languageNumbers.value(number);
}

namespace {

// Qt trusts the offsets inside a catalogue and follows them on every lookup:
// a damaged one is left out and the texts show as without one.
bool loadCatalogue(QTranslator *translator, const QString &file)
{
    QString damage;
    if (!TranslationCatalogueValidator::checkFile(file, &damage)) {
        PANEL_WARNING << file << "is damaged, texts stay untranslated:" << damage;
        return false;
    }
    return translator->load(file);
}

} // namespace

void MainWindow::installFallbackCatalogue(const QString &language)
{
    if (!m_fallbackTranslator)
        m_fallbackTranslator = new QTranslator(this);
    QCoreApplication::removeTranslator(m_fallbackTranslator);
    const QString first = firstLanguage();
    if (first.isEmpty() || first == language)
        return;
    const QString file = QStringLiteral(":/images/%1.qm").arg(first);
    if (QFile::exists(file) && loadCatalogue(m_fallbackTranslator, file))
        QCoreApplication::installTranslator(m_fallbackTranslator);
}

void MainWindow::SetLanguage(const QString &arguments)
{
    if (runOnGuiThread([=] { SetLanguage(arguments); }))
        return;
    if (!m_translator)
        m_translator = new QTranslator(this);
    const QString name = languageOf(arguments);
    if (name.isEmpty())
        return;
    const QString file = QStringLiteral(":/images/%1.qm").arg(name);
    m_translator->setObjectName(name + QStringLiteral(".qm"));
    if (!QFile::exists(file)) {
        PANEL_DEBUG << file << "does not exist!";
        return;
    }
    // No paint comes between the steps below; the items' own updates repaint
    // the screen once. Updates switched off and on again repainted the whole
    // window a second time.
    m_currentLanguage = name;
    QCoreApplication::removeTranslator(m_translator);
    // Qt asks the catalogue installed last first: the project's own language,
    // then the runtime's texts for the language's code, then the project's
    // first language for whatever the others leave out.
    installFallbackCatalogue(name);
    if (!m_runtimeCatalogue)
        m_runtimeCatalogue = new RuntimeCatalogue(this);
    m_runtimeCatalogue->select(m_project.languageCodes.value(name, name));
    // Installing raises the language change that translates the screens again.
    if (loadCatalogue(m_translator, file))
        QCoreApplication::installTranslator(m_translator);
    if (m_project.languageFonts.contains(name)) {
        const QString code = m_project.languageCodes.value(name);
        TextField::setCurrentI18n(code);
        HMIMetaInfo::setCurrentI18n(code);
        HMIMetaInfo::setCurrentI18nFont(m_project.languageFonts.value(name));
    }
    // Day names follow the language; the fields show them at once. A
    // language's name ("Chinese") names no locale: its code does.
    DateTimeField::setLocaleName(m_project.languageCodes.value(name, name));
    for (DateTimeField *field : m_polled.dateTimeFields.items())
        field->slot_timeout();
    // Each view takes its own scene's language font.
    QList<QGraphicsView *> views{ m_mainView };
    for (EmbedScreenView *view : m_embeddedViews.value(m_currentScreenId))
        views << view;
    if (m_popupDialog)
        views << m_popupDialog->view();
    for (ScreenDialog *dialog : qAsConst(m_popupDialogs))
        views << dialog->view();
    for (QGraphicsView *view : qAsConst(views)) {
        auto *scene = view ? qobject_cast<ScreenScene *>(view->scene()) : nullptr;
        if (!scene)
            continue;
        const QFont font = scene->languageFont();
        scene->setFont(font);
        view->setFont(font);
        view->viewport()->setFont(font);
    }
    // Saved for the next start off the GUI thread: the save waits for the disk.
    m_iniWriter->setValue(QStringLiteral("StartLanguage"), name);
    // Registers 9178 on hold the name, GBK-encoded, in 12 words; a long
    // name is cut at a whole character.
    QByteArray buffer(kLanguageBufferBytes, '\0');
    if (QTextCodec *gbk = UtilsHelper::getTextCodec("GBK")) {
        const QByteArray encoded = SettingField::encodeWhole(gbk, name, kLanguageBufferBytes);
        buffer.replace(0, encoded.size(), encoded);
    }
    writeRegisters(kRegisterLanguage, buffer.left(kLanguageRegisterBytes), kTextRegisters);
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
