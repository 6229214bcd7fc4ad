#include "LinuxDesktop.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <unistd.h>

namespace
{

const QString GnomeSchema = QStringLiteral("org.gnome.desktop.background");
const QString CinnamonSchema = QStringLiteral("org.cinnamon.desktop.background");
const QString MateSchema = QStringLiteral("org.mate.background");
const QString WallpaperName = QStringLiteral("dorvane.bmp");
const QString CopyPrefix = QStringLiteral("wallpaper-");

// The outcome of one external program: its output, or one line saying what failed.
struct TRun {
    bool Ok = false;
    QString Out;
    QString Failure;
};

QString FirstLine(const QByteArray& bytes)
{
    const QStringList lines = QString::fromLocal8Bit(bytes).split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines)
        if (!line.trimmed().isEmpty()) return line.trimmed();
    return QString();
}

// Runs the program with an argument list, never through a shell, so no text in the arguments
// is interpreted.
TRun Run(const QString& program, const QStringList& args, int timeoutMs)
{
    TRun run;
    const QString exe = QStandardPaths::findExecutable(program);
    if (exe.isEmpty()) {
        run.Failure = program + QStringLiteral(" not found");
        return run;
    }
    QProcess process;
    process.setProgram(exe);
    process.setArguments(args);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(timeoutMs)) {
        run.Failure = program + QStringLiteral(" could not start: ") + process.errorString();
        return run;
    }
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        run.Failure = program + QStringLiteral(" did not finish in time");
        return run;
    }
    run.Out = QString::fromLocal8Bit(process.readAllStandardOutput());
    if (process.exitStatus() != QProcess::NormalExit) {
        run.Failure = program + QStringLiteral(" crashed");
        return run;
    }
    if (process.exitCode() != 0) {
        const QString reason = FirstLine(process.readAllStandardError());
        run.Failure = program + QStringLiteral(" failed (exit code %1)").arg(process.exitCode()) +
                      (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
        return run;
    }
    run.Ok = true;
    return run;
}

// A GVariant text literal of a string, as gsettings parses its value argument.
QString GVariantString(const QString& text)
{
    QString out = QStringLiteral("'");
    for (const QChar c : text) {
        if (c == u'\\' || c == u'\'')
            out += u'\\', out += c;
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
        else
            out += c;
    }
    return out + u'\'';
}

// The string of a GVariant text literal as gsettings prints it ('...' or "..." with
// backslash escapes); nullopt for anything else.
std::optional<QString> ParseGVariantString(QString text)
{
    text = text.trimmed();
    if (text.size() < 2 || (text[0] != u'\'' && text[0] != u'"') || text.back() != text[0])
        return std::nullopt;
    QString out;
    for (qsizetype i = 1; i + 1 < text.size(); ++i) {
        QChar c = text[i];
        if (c != u'\\') {
            out += c;
            continue;
        }
        if (++i + 1 > text.size() - 1) return std::nullopt;
        c = text[i];
        const auto hex = [&](int digits) -> std::optional<char32_t> {
            if (i + digits >= text.size() - 1) return std::nullopt;
            bool ok = false;
            const uint v = text.mid(i + 1, digits).toUInt(&ok, 16);
            if (!ok) return std::nullopt;
            i += digits;
            return char32_t(v);
        };
        std::optional<char32_t> code;
        switch (c.unicode()) {
        case u'n':
            out += u'\n';
            break;
        case u't':
            out += u'\t';
            break;
        case u'r':
            out += u'\r';
            break;
        case u'f':
            out += u'\f';
            break;
        case u'v':
            out += u'\v';
            break;
        case u'b':
            out += u'\b';
            break;
        case u'a':
            out += u'\a';
            break;
        case u'u':
        case u'U':
            code = hex(c == u'u' ? 4 : 8);
            if (!code) return std::nullopt;
            out += QString::fromUcs4(&*code, 1);
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

// The local path of a file:// URI; other texts as they are.
QString PathFromUri(const QString& uri)
{
    QString rest;
    if (uri.startsWith(QLatin1String("file://")))
        rest = uri.mid(7);
    else
        return uri;
    if (rest.startsWith(QLatin1String("localhost/"))) rest = rest.mid(9);
    if (!rest.startsWith(u'/')) return uri;
    // Letters beyond ASCII may stand as they are (Plasma writes its URIs decoded).
    return QFile::decodeName(QByteArray::fromPercentEncoding(rest.toUtf8()));
}

std::optional<QString> GsettingsGet(const QString& schema, const QString& key, int timeoutMs)
{
    const TRun run =
        Run(QStringLiteral("gsettings"), {QStringLiteral("get"), schema, key}, timeoutMs);
    if (!run.Ok) return std::nullopt;
    return ParseGVariantString(run.Out);
}

QString KdeConfigValueUnescaped(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != u'\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const QChar c = value[++i];
        switch (c.unicode()) {
        case u's':
            out += u' ';
            break;
        case u't':
            out += u'\t';
            break;
        case u'n':
            out += u'\n';
            break;
        case u'r':
            out += u'\r';
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

// Plasma keeps each desktop's picture as Image= in a group
// [Containments][n][Wallpaper][org.kde.image][General]; the first one counts.
std::optional<QString> KdeCurrentWallpaper()
{
    QFile file(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/plasma-org.kde.plasma.desktop-appletsrc"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return std::nullopt;
    QTextStream in(&file);
    bool inGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(u'[')) {
            inGroup = line.startsWith(QLatin1String("[Containments][")) &&
                      line.endsWith(QLatin1String("[Wallpaper][org.kde.image][General]"));
        } else if (inGroup && line.startsWith(QLatin1String("Image="))) {
            return PathFromUri(KdeConfigValueUnescaped(line.mid(6)));
        }
    }
    return std::nullopt;
}

QStringList XfceLastImageProperties(int timeoutMs, QString* failure)
{
    const TRun run = Run(
        QStringLiteral("xfconf-query"),
        {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-l")}, timeoutMs);
    if (!run.Ok) {
        *failure = run.Failure;
        return {};
    }
    QStringList properties;
    for (const QString& line : run.Out.split(u'\n', Qt::SkipEmptyParts))
        if (line.trimmed().endsWith(QLatin1String("/last-image")))
            properties.append(line.trimmed());
    properties.sort();
    if (properties.isEmpty()) *failure = QStringLiteral("xfconf-query lists no backdrop image");
    return properties;
}

// A path that sway's command parser and its word expansion take literally.
bool SwaySafePath(const QString& path)
{
    for (const QChar c : path) {
        const char16_t u = c.unicode();
        const bool ok = u >= 0x80 || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                        (u >= u'0' && u <= u'9') || QStringView(u"/._+-@%:~").contains(c);
        if (!ok) return false;
    }
    return true;
}

class TRouter
{
public:
    explicit TRouter(int timeoutMs) : FTimeout(timeoutMs) {}

    // Each route returns true when the desktop took the picture; else Failure says why.
    bool Gnome(const QString& path)
    {
        // picture-uri-dark exists only from GNOME 42 on.
        const TRun keys =
            Run(QStringLiteral("gsettings"), {QStringLiteral("list-keys"), GnomeSchema}, FTimeout);
        if (!keys.Ok) return Fail(keys);
        const QString uri = GVariantString(FileUriFromPath(path));
        if (!Gsettings(GnomeSchema, QStringLiteral("picture-options"), Stretched()) ||
            !Gsettings(GnomeSchema, QStringLiteral("picture-uri"), uri))
            return false;
        if (keys.Out.split(u'\n').contains(QLatin1String("picture-uri-dark")) &&
            !Gsettings(GnomeSchema, QStringLiteral("picture-uri-dark"), uri))
            return false;
        return true;
    }

    bool Cinnamon(const QString& path)
    {
        return Gsettings(CinnamonSchema, QStringLiteral("picture-options"), Stretched()) &&
               Gsettings(CinnamonSchema, QStringLiteral("picture-uri"),
                         GVariantString(FileUriFromPath(path)));
    }

    bool Mate(const QString& path)
    {
        return Gsettings(MateSchema, QStringLiteral("picture-options"), Stretched()) &&
               Gsettings(MateSchema, QStringLiteral("picture-filename"), GVariantString(path));
    }

    bool Kde(const QString& path)
    {
        const TRun apply = Run(QStringLiteral("plasma-apply-wallpaperimage"), {path}, FTimeout);
        if (apply.Ok) return true;
        // Older Plasma: the shell's scripting interface. The URI holds no quote or backslash
        // after percent-encoding, so it cannot leave its string literal.
        const QString script =
            QStringLiteral("var uri = '%1';\n"
                           "var all = desktops();\n"
                           "for (var i = 0; i < all.length; i++) {\n"
                           "    var d = all[i];\n"
                           "    d.wallpaperPlugin = 'org.kde.image';\n"
                           "    d.currentConfigGroup = ['Wallpaper', 'org.kde.image', 'General'];\n"
                           "    d.writeConfig('Image', uri);\n"
                           "}\n")
                .arg(FileUriFromPath(path));
        const TRun shell = Run(
            QStringLiteral("dbus-send"),
            {QStringLiteral("--session"), QStringLiteral("--print-reply"),
             QStringLiteral("--dest=org.kde.plasmashell"), QStringLiteral("--type=method_call"),
             QStringLiteral("/PlasmaShell"), QStringLiteral("org.kde.PlasmaShell.evaluateScript"),
             QStringLiteral("string:") + script},
            FTimeout);
        if (shell.Ok) return true;
        Failure = apply.Failure + QStringLiteral("; ") + shell.Failure;
        return false;
    }

    bool Xfce(const QString& path)
    {
        const QStringList properties = XfceLastImageProperties(FTimeout, &Failure);
        if (properties.isEmpty()) return false;
        const QString channel = QStringLiteral("xfce4-desktop");
        for (const QString& property : properties) {
            const QString style =
                property.chopped(int(sizeof("last-image") - 1)) + QStringLiteral("image-style");
            // 3 is "stretched": the screen-sized picture shows 1:1.
            const TRun setStyle =
                Run(QStringLiteral("xfconf-query"),
                    {QStringLiteral("-c"), channel, QStringLiteral("-p"), style,
                     QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("int"),
                     QStringLiteral("-s"), QStringLiteral("3")},
                    FTimeout);
            if (!setStyle.Ok) return Fail(setStyle);
            const TRun setImage = Run(QStringLiteral("xfconf-query"),
                                      {QStringLiteral("-c"), channel, QStringLiteral("-p"),
                                       property, QStringLiteral("-s"), path},
                                      FTimeout);
            if (!setImage.Ok) return Fail(setImage);
        }
        return true;
    }

    bool Sway(const QString& path)
    {
        if (!SwaySafePath(path)) {
            Failure = QStringLiteral("swaymsg cannot take the path %1").arg(path);
            return false;
        }
        return Ok(Run(QStringLiteral("swaymsg"),
                      {QStringLiteral("output"), QStringLiteral("*"), QStringLiteral("bg"), path,
                       QStringLiteral("fill")},
                      FTimeout));
    }

    bool Feh(const QString& path)
    {
        return Ok(Run(QStringLiteral("feh"), {QStringLiteral("--bg-fill"), path}, FTimeout));
    }

    QString Failure;

private:
    static QString Stretched() { return QStringLiteral("'stretched'"); }

    bool Gsettings(const QString& schema, const QString& key, const QString& value)
    {
        return Ok(Run(QStringLiteral("gsettings"), {QStringLiteral("set"), schema, key, value},
                      FTimeout));
    }

    bool Ok(const TRun& run) { return run.Ok || Fail(run); }
    bool Fail(const TRun& run)
    {
        Failure = run.Failure;
        return false;
    }

    int FTimeout;
};

bool TokenIs(const QStringList& tokens, std::initializer_list<const char*> names)
{
    for (const QString& token : tokens)
        for (const char* name : names)
            if (token.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return true;
    return false;
}

TDesktopKind CurrentDesktopKind()
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    return DetectDesktopKind(env.value(QStringLiteral("XDG_CURRENT_DESKTOP")),
                             env.value(QStringLiteral("KDE_SESSION_VERSION")),
                             env.value(QStringLiteral("SWAYSOCK")));
}

// Removes the copies of earlier refreshes, keeping the one the desktop shows now.
void RemoveOlderCopies(const QString& folder, const QString& keep)
{
    QDir dir(folder);
    // A link is never ours: emptying it would empty the folder it points at.
    const QStringList names = dir.entryList(
        {CopyPrefix + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : names)
        if (dir.filePath(name) != keep) QDir(dir.filePath(name)).removeRecursively();
}

} // namespace

TDesktopKind DetectDesktopKind(const QString& currentDesktop, const QString& kdeSessionVersion,
                               const QString& swaySock)
{
    const QStringList tokens = currentDesktop.split(u':', Qt::SkipEmptyParts);
    if (TokenIs(tokens, {"GNOME", "ubuntu", "Budgie", "Unity", "Pantheon", "GNOME-Flashback",
                         "GNOME-Classic"}))
        return TDesktopKind::Gnome;
    if (TokenIs(tokens, {"X-Cinnamon", "Cinnamon"})) return TDesktopKind::Cinnamon;
    if (TokenIs(tokens, {"MATE"})) return TDesktopKind::Mate;
    if (TokenIs(tokens, {"KDE"}) || !kdeSessionVersion.isEmpty()) return TDesktopKind::Kde;
    if (TokenIs(tokens, {"XFCE"})) return TDesktopKind::Xfce;
    if (TokenIs(tokens, {"sway"}) || !swaySock.isEmpty()) return TDesktopKind::Sway;
    return TDesktopKind::Unknown;
}

QString FileUriFromPath(const QString& path)
{
    return QStringLiteral("file://") +
           QString::fromLatin1(QFile::encodeName(path).toPercentEncoding("/"));
}

std::unique_ptr<TRegIniFile> TLinuxDesktop::OpenKey()
{
    return std::make_unique<TIniKey>(TIniKey::DefaultFileName());
}

std::optional<std::string> TLinuxDesktop::CurrentWallpaper()
{
    std::optional<QString> path;
    switch (CurrentDesktopKind()) {
    case TDesktopKind::Gnome:
        if (const auto uri =
                GsettingsGet(GnomeSchema, QStringLiteral("picture-uri"), ProcessTimeoutMs))
            path = PathFromUri(*uri);
        break;
    case TDesktopKind::Cinnamon:
        if (const auto uri =
                GsettingsGet(CinnamonSchema, QStringLiteral("picture-uri"), ProcessTimeoutMs))
            path = PathFromUri(*uri);
        break;
    case TDesktopKind::Mate:
        path = GsettingsGet(MateSchema, QStringLiteral("picture-filename"), ProcessTimeoutMs);
        break;
    case TDesktopKind::Kde:
        path = KdeCurrentWallpaper();
        break;
    case TDesktopKind::Xfce: {
        QString failure;
        const QStringList properties = XfceLastImageProperties(ProcessTimeoutMs, &failure);
        if (properties.isEmpty()) break;
        const TRun run = Run(QStringLiteral("xfconf-query"),
                             {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"),
                              QStringLiteral("-p"), properties.first()},
                             ProcessTimeoutMs);
        if (run.Ok) path = run.Out.endsWith(u'\n') ? run.Out.chopped(1) : run.Out;
        break;
    }
    case TDesktopKind::Sway:
    case TDesktopKind::Unknown:
        break;
    }
    if (!path) return std::nullopt;
    return QFile::encodeName(*path).toStdString();
}

void TLinuxDesktop::SetDesktopWallpaper(const std::string& path)
{
    // The notice is one line, whatever line breaks the paths or a program's output hold.
    const auto notify = [this](QString text) {
        Notify(text.replace(u'\r', u' ').replace(u'\n', u' ').toLocal8Bit().toStdString());
    };
    const QString source = QFile::decodeName(QByteArray::fromStdString(path));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           QStringLiteral("/dorvane");
    const QString failed = QStringLiteral("The wallpaper was not set: ");

    // A fresh folder for each refresh: desktops keep showing a cached picture for a path they
    // already know. The file keeps its name, by which the next start knows it as ours.
    QDir().mkpath(folder);
    QTemporaryDir fresh(folder + u'/' + CopyPrefix + QStringLiteral("XXXXXX"));
    if (!fresh.isValid()) {
        notify((failed + QStringLiteral("cannot create a folder in %1: %2"))
                   .arg(folder, fresh.errorString()));
        return;
    }
    const QString copy = fresh.filePath(WallpaperName);
    QFile sourceFile(source);
    // A hard link costs nothing; the next refresh replaces the program's file by a new one, so
    // the picture the desktop holds never changes under it. Other file systems get a copy.
    const bool linked =
        ::link(QFile::encodeName(source).constData(), QFile::encodeName(copy).constData()) == 0;
    if (!linked && !sourceFile.copy(copy)) {
        notify((failed + QStringLiteral("cannot copy %1 to %2: %3"))
                   .arg(source, copy, sourceFile.errorString()));
        return;
    }

    TRouter router(ProcessTimeoutMs);
    bool done = false;
    QString failure;
    switch (CurrentDesktopKind()) {
    case TDesktopKind::Gnome:
        done = router.Gnome(copy);
        break;
    case TDesktopKind::Cinnamon:
        done = router.Cinnamon(copy);
        break;
    case TDesktopKind::Mate:
        done = router.Mate(copy);
        break;
    case TDesktopKind::Kde:
        done = router.Kde(copy);
        break;
    case TDesktopKind::Xfce:
        done = router.Xfce(copy);
        break;
    case TDesktopKind::Sway:
        done = router.Sway(copy);
        break;
    case TDesktopKind::Unknown:
        router.Failure = QStringLiteral("no known desktop found");
        break;
    }
    if (!done) {
        failure = router.Failure;
        done = router.Feh(copy);
        if (!done) failure += QStringLiteral("; ") + router.Failure;
    }
    if (!done) {
        notify(failed + failure);
        return; // the fresh folder goes with `fresh`
    }
    fresh.setAutoRemove(false);
    RemoveOlderCopies(folder, fresh.path());
}

std::uint32_t TLinuxDesktop::DesktopColor()
{
    if (FDesktopColor) return *FDesktopColor;
    std::optional<QString> text;
    switch (CurrentDesktopKind()) {
    case TDesktopKind::Gnome:
        text = GsettingsGet(GnomeSchema, QStringLiteral("primary-color"), ProcessTimeoutMs);
        break;
    case TDesktopKind::Cinnamon:
        text = GsettingsGet(CinnamonSchema, QStringLiteral("primary-color"), ProcessTimeoutMs);
        break;
    case TDesktopKind::Mate:
        text = GsettingsGet(MateSchema, QStringLiteral("primary-color"), ProcessTimeoutMs);
        break;
    default:
        break;
    }
    std::uint32_t color = 0;
    if (text) {
        const QColor c = QColor::fromString(*text);
        if (c.isValid())
            color = std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) |
                    (std::uint32_t(c.blue()) << 16);
    }
    FDesktopColor = color;
    return color;
}

TScreenSize TLinuxDesktop::PrimaryScreenSize()
{
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    if (!screen) return {};
    const qreal ratio = screen->devicePixelRatio();
    return {qRound(screen->size().width() * ratio), qRound(screen->size().height() * ratio)};
}

std::unique_ptr<TDesktopPlatform> CreateDesktopPlatform()
{
    return std::make_unique<TLinuxDesktop>();
}
