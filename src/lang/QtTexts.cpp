/*
 * Keeps at most one translator for Qt's own texts installed: a call first removes the previous
 * one, then loads and installs the new one, and an early return leaves the built-in texts showing.
 */
#include "QtTexts.h"

#include "LocaleInfo.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace {

std::unique_ptr<QTranslator> installed;

} // namespace

void LoadQtTexts(std::uint32_t iLCID) {
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    const QString locale = platform::LocaleName(iLCID);
    if (locale.isEmpty() || QCoreApplication::instance() == nullptr)
        return;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QLocale(locale), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    QCoreApplication::installTranslator(translator.get());
    // Kept alive here because the application does not take ownership.
    installed = std::move(translator);
}
