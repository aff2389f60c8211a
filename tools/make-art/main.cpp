// Draws every image of the shell's resource into <shell>/assets and <shell>/icons.
#include "art.h"

#include <QDir>
#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    // Drawing text with fonts needs a running GUI application object, so this comes before any
    // picture.
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Wrong usage ends with 2, a failure to create folders or write pictures with 1.
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: kv-make-art <shell folder>\n";
        return 2;
    }
    const QDir shell(args.at(1));
    const QString assets = shell.filePath(QStringLiteral("assets"));
    const QString icons = shell.filePath(QStringLiteral("icons"));
    // mkpath also succeeds when the folder already exists, so the tool can be run repeatedly.
    if (!QDir().mkpath(assets) || !QDir().mkpath(icons)) {
        QTextStream(stderr) << "kv-make-art: cannot create the output folders under " << shell.path() << "\n";
        return 1;
    }
    const bool ok = art::drawLogos(assets) && art::drawBackdrops(assets) && art::drawPhoneScreens(assets)
        && art::drawGlyphs(assets, icons);
    return ok ? 0 : 1;
}
