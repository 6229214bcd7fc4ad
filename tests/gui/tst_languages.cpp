// The language catalogue, selecting and loading language files, and translating one text.

#include "Errors.h"
#include "MultiLang.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

// Returns void because the QtTest check macros used here expand to a plain return on failure. That
// return leaves only this helper, so a calling test runs on, already marked as failed. WriteOnly
// truncates, so a second call for the same path replaces the old content. Without text mode the
// bytes land unchanged, which the line ending, byte-order mark and zero byte rows rely on.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    // A short write, or -1 on an error, fails here. The file is closed when the object goes out of
    // scope, so the content is on hand for whatever the caller loads next.
    QCOMPARE(file.write(bytes), bytes.size());
}

// Entry names as listed: a trailing "/" makes a directory.
void MakeEntries(const QTemporaryDir& dir, const QStringList& entries)
{
    // Each file translates "Autorun" into its own entry name, so a test can tell from one
    // translation which file was loaded.
    for (const QString& entry : entries) {
        // The mark is cut off before the directory is made: "folder.lng/" becomes a directory
        // named "folder.lng".
        if (entry.endsWith(QLatin1Char('/')))
            QVERIFY(QDir(dir.path()).mkdir(entry.chopped(1)));
        else
            WriteFile(dir.filePath(entry), "Autorun=" + entry.toUtf8() + "\r\n");
    }
}

// The 24 texts a complete language file covers.
const QStringList AllTexts = {
    "Wallpaper",
    "Transparency",
    "Style",
    "Language",
    "Holiday",
    "First day of week",
    "Calendar",
    "Holidays",
    "Today",
    "Position",
    "Center",
    "Tile",
    "Stretch",
    "Fill",
    "Fit",
    "Show today",
    "Autorun",
    "5 work days",
    "Original...",
    "Set Wallpaper",
    "Edit holidays",
    "Font...",
    "About...",
    "Follow screen scale",
    "Week numbers",
    "Text edge",
    "Outline",
    "Shadow",
    "Edge color",
    "Backdrop",
    "Backdrop color",
    "Backdrop opacity",
    "Ok",
    "Cancel",
    "Save settings?",
    // Texts of messages and dialogs.
    "The file \"%1\" is not a picture in a format the program can read. The previous picture is "
    "kept.",
    "Pictures",
    "All files",
    "Discard the changes to the holidays?",
    "The wallpaper is set.",
    "Confirm",
    "Vertical",
    "Horizontal",
    "Edit your holidays...",
    // The public holiday choice and the holiday editor's hint.
    "Public holidays",
    "None",
    "Austria",
    "Brazil",
    "Switzerland",
    "Czech Republic",
    "Germany",
    "Spain",
    "France",
    "United Kingdom",
    "Italy",
    "Netherlands",
    "Poland",
    "Russia",
    "Sweden",
    "United States",
    "Also accepted before the name of the day:",
    "that day only",
    "days from Western or Orthodox Easter",
    "fourth Thursday, last Monday of a month",
    "Friday on or after, Monday on or before a day",
    "moved when on a Saturday or Sunday",
    "only from that year on",
    // The messages the windows show, the reasons inside them, and the other texts.
    "OK",
    "Help",
    "Information",
    "< Default >",
    "Click here to put calendar",
    "Cannot open file \"%1\". %2",
    "Cannot create file \"%1\". %2",
    "Cannot create folder \"%1\". %2",
    "Failed to set data for '%1'",
    "Bitmap image is not valid",
    "The wallpaper was not set: %1",
    "Permission denied",
    "No such file or directory",
    "Read-only file system",
    "No space left on device",
    "File too large",
    "Disk quota exceeded",
    "Not a regular file",
    "The file is larger than %1 bytes",
    "The name is a symbolic link, which Dorvane does not write through",
    "The folder cannot be made",
    "The calendar font size of %1 points %2. Choose another size with \"%3\".",
    "is too small to read",
    "gives a calendar larger than the screen",
    "cannot open the lock file %1: %2",
    "cannot lock %1: %2",
    "another refresh still holds %1 after %2 s",
    "cannot create a folder in %1: %2",
    "cannot copy %1 to %2: %3",
    "cannot write in %1",
    "no known desktop found; %1",
    "%1 failed (exit code %2): %3",
    "%1 failed (exit code %2)",
    "%1 could not start: %2",
    "%1 did not finish in time",
    "%1 not found",
    "the desktop (XDG_CURRENT_DESKTOP \"%1\") draws its own window over the root window and is not "
    "one Dorvane knows; set %2 as its wallpaper by hand",
    "More options",
    "Holidays and events",
    "Readability",
    "Dark style colors",
    "Calendar (dark)",
    "Holidays (dark)",
    "Today (dark)",
    "Only where the desktop keeps a picture of its own for its dark style",
    "Monitors",
    "Calendar on",
    "Primary monitor",
    "Every monitor",
    "Show holiday names",
    "Mark days with events",
    "Calendars...",
    "Calendar files and subscriptions",
    "Add file...",
    "Add address...",
    "Remove",
    "iCalendar files",
    "Address (https:// or webcal://):",
    "Only https:// and webcal:// addresses can be subscribed to.",
};

} // namespace

// Tests of TMultiLang and LanguageFolders. QtTest runs the private slots in the order declared and
// pairs a test with its rows by name, so a slot called x_data feeds the slot x, once per row. The
// class has no fields: a test builds its own objects, and its own temporary folder where it needs
// files, so no test depends on what another left behind.
class TestLanguages : public QObject
{
    Q_OBJECT
private slots:
    void findLanguages_data();
    void findLanguages();
    void sameDisplayNameLoadsFirstInDirectoryOrder();
    void earlierFolderOffersName_data();
    void earlierFolderOffersName();
    void languageFolders_data();
    void languageFolders();
    void selectLanguage_data();
    void selectLanguage();
    void missingFileResets_data();
    void missingFileResets();
    void selectingAgainRereadsFile();
    void unreadableFileKeepsTranslations();
    void translate_data();
    void translate();
    void translateMessage_data();
    void translateMessage();
    void shippedFilesAreComplete_data();
    void shippedFilesAreComplete();
};

// Rows pair the entries of one folder with the two results of a search: the sorted list offered to
// the user, which includes the default entry, and the catalogue, which does not.
void TestLanguages::findLanguages_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<QStringList>("catalogued"); // display names of the catalogue, any order

    const QString def = QStringLiteral("< Default >");
    QTest::newRow("no files") << QStringList{} << QStringList{def} << QStringList{};
    QTest::newRow("sorted, case of extension ignored")
        << QStringList{"english.lng", "Deutsch.LNG"} << QStringList{def, "Deutsch", "English"}
        << QStringList{"Deutsch", "English"};
    // The name stops at the first ".lng", not the last: "my.lng.lng" gives "my", and raising the
    // first letter makes it "My".
    QTest::newRow("first .lng ends the name")
        << QStringList{"my.lng.lng"} << QStringList{def, "My"} << QStringList{"My"};
    // Only the first letter is raised and nothing is lowered, so "eSPANOL" becomes "ESPANOL" while
    // "ENGLISH" stays as it is.
    QTest::newRow("case kept after first letter")
        << QStringList{"ENGLISH.LNG", "eSPANOL.lng", "deutsch.Lng"}
        << QStringList{def, "Deutsch", "ENGLISH", "ESPANOL"}
        << QStringList{"Deutsch", "ENGLISH", "ESPANOL"};
    // The accented letter stays small, so a file with such a name has to carry the capital itself.
    QTest::newRow("non-ASCII first letter unchanged")
        << QStringList{"élan.lng"} << QStringList{def, "élan"} << QStringList{"élan"};
    // The extension must come last and needs its dot: "lng" has none, "x.lngx" goes on after it,
    // and "readme.lng.txt" ends in another one.
    QTest::newRow("other files ignored")
        << QStringList{"notes.txt", "lng", "x.lngx", "readme.lng.txt"} << QStringList{def}
        << QStringList{};
    // "." orders before "<", so this name comes before the default entry.
    QTest::newRow("hidden file and directory count")
        << QStringList{".hidden.lng", "folder.lng/"} << QStringList{".hidden", def, "Folder"}
        << QStringList{".hidden", "Folder"};
    // Cutting ".lng" off leaves an empty name, and such an entry is dropped from both the list and
    // the count.
    QTest::newRow("no name from a file")
        << QStringList{".lng"} << QStringList{def} << QStringList{};
    QTest::newRow("no name from a directory")
        << QStringList{".LNG/"} << QStringList{def} << QStringList{};
}

void TestLanguages::findLanguages()
{
    QFETCH(QStringList, entries);
    QFETCH(QStringList, languages);
    QFETCH(QStringList, catalogued);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    MakeEntries(dir, entries);

    TMultiLang lang;
    // The count covers catalogue entries only, so with no files it is 0 although the list still
    // holds the default entry.
    QCOMPARE(lang.FindLanguages(dir.path()), int(catalogued.size()));
    QCOMPARE(lang.Languages.Lines(), languages);

    QStringList names;
    // A catalogue line has the form "Name=path", taken apart here with the string list's own
    // helpers.
    for (const QString& line : lang.Catalogue().Lines()) {
        const QString name = TStringList::NameOf(line);
        const QString path = TStringList::ValueOf(line);
        QVERIFY2(QFileInfo(path).isAbsolute(), qPrintable(line));
        QCOMPARE(QFileInfo(path).dir(), QDir(dir.path()));
        // Letter case is ignored because the display name may differ from the file name in its
        // first letter, as "Deutsch" does from "deutsch.Lng".
        QVERIFY2(QFileInfo(path).fileName().startsWith(name, Qt::CaseInsensitive),
                 qPrintable(line));
        names.append(name);
    }
    // The catalogue is not in a fixed order, so both sides are sorted before they are compared.
    // The fetched value is a local copy, and sorting it leaves the row alone.
    names.sort();
    catalogued.sort();
    QCOMPARE(names, catalogued);
}

// Two files of one folder can yield the same display name. Both are listed, and selecting the name
// loads whichever the directory returns first. That order depends on the file system, so the test
// reads it instead of assuming one.
void TestLanguages::sameDisplayNameLoadsFirstInDirectoryOrder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    MakeEntries(dir, {"my.lng.lng", "My.lng"});

    TMultiLang lang;
    QCOMPARE(lang.FindLanguages(dir.path()), 2);
    QCOMPARE(lang.Languages.Lines(), (QStringList{"< Default >", "My", "My"}));

    // The catalogue keeps the directory's own order.
    const QStringList order = QDir(dir.path()).entryList(QDir::Files, QDir::Unsorted);
    // Both entries must stand in the order of the unsorted listing, since that order decides which
    // file a selection loads.
    QCOMPARE(lang.Catalogue().Count(), 2);
    for (int i = 0; i < 2; ++i)
        QCOMPARE(QFileInfo(TStringList::ValueOf(lang.Catalogue()[i])).fileName(), order[i]);

    // The small letter also shows that a selection ignores case: "my" finds the entries named
    // "My".
    lang.SelectLanguage("my");
    QCOMPARE(QFileInfo(lang.LanguageFile()).fileName(), order[0]);
    // MakeEntries wrote each file's name as its translation, so this proves that the content came
    // from the first file, not just that its path was recorded.
    QCOMPARE(lang.Translate("Autorun"), order[0]);
}

// Rows for a search through several folders. The expected catalogue must be written in sorted
// order, because the test sorts what it finds before comparing.
void TestLanguages::earlierFolderOffersName_data()
{
    QTest::addColumn<QStringList>("folders"); // searched in this order
    QTest::addColumn<QStringList>("entries"); // "folder/file"
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<QStringList>("catalogue"); // "Name=folder/file" in catalogue order

    const QString def = QStringLiteral("< Default >");
    // Both folders offer "Deutsch", so only the file in "own" is kept, while "Francais" exists in
    // "shared" alone and is still added.
    QTest::newRow("the first folder's file wins")
        << QStringList{"own", "shared"}
        << QStringList{"own/deutsch.lng", "shared/Deutsch.lng", "shared/francais.lng"}
        << QStringList{def, "Deutsch", "Francais"}
        << QStringList{"Deutsch=own/deutsch.lng", "Francais=shared/francais.lng"};
    // "ENGLISH" and "English" count as one name, and the spelling from the earlier folder is the
    // one shown.
    QTest::newRow("names compared without case")
        << QStringList{"own", "shared"} << QStringList{"own/ENGLISH.lng", "shared/english.lng"}
        << QStringList{def, "ENGLISH"} << QStringList{"ENGLISH=own/ENGLISH.lng"};
    // A name is dropped only when an earlier folder has it, not when the same folder does. "own"
    // has no entries here, so it is never created. Capital "M" sorts before small "m", which gives
    // the expected order.
    QTest::newRow("one folder keeps both files of a name")
        << QStringList{"own", "shared"} << QStringList{"shared/my.lng.lng", "shared/My.lng"}
        << QStringList{def, "My", "My"} << QStringList{"My=shared/My.lng", "My=shared/my.lng.lng"};
    // The second visit finds its names already taken by the first, so nothing is listed twice.
    QTest::newRow("a folder given twice")
        << QStringList{"own", "own"} << QStringList{"own/deutsch.lng"}
        << QStringList{def, "Deutsch"} << QStringList{"Deutsch=own/deutsch.lng"};
    QTest::newRow("a missing folder")
        << QStringList{"gone", "own"} << QStringList{"own/deutsch.lng"}
        << QStringList{def, "Deutsch"} << QStringList{"Deutsch=own/deutsch.lng"};
}

// Builds the folders of a row, searches them in the given order, then checks that selecting a name
// loads from the folder the catalogue promises.
void TestLanguages::earlierFolderOffersName()
{
    QFETCH(QStringList, folders);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, languages);
    QFETCH(QStringList, catalogue);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir root(dir.path());
    for (const QString& entry : entries) {
        // The part before the slash is the folder: "own/deutsch.lng" creates "own". A folder named
        // in the search list but in no entry therefore stays missing.
        QVERIFY(root.mkpath(entry.section(QLatin1Char('/'), 0, 0)));
        WriteFile(root.filePath(entry), "Autorun=" + entry.toUtf8() + "\r\n");
    }
    QStringList paths;
    for (const QString& folder : folders)
        paths.append(root.filePath(folder));

    TMultiLang lang;
    QCOMPARE(lang.FindLanguages(paths), int(catalogue.size()));
    QCOMPARE(lang.Languages.Lines(), languages);
    // Paths are made relative to the temporary folder, whose name changes with each run, so that
    // rows can state them as fixed text.
    QStringList found;
    for (const QString& line : lang.Catalogue().Lines())
        found.append(TStringList::NameOf(line) + QLatin1Char('=') +
                     root.relativeFilePath(TStringList::ValueOf(line)));
    // Files of one folder come in the directory's own order.
    std::sort(found.begin(), found.end());
    QCOMPARE(found, catalogue);
    // Selecting a name loads a file of the earliest folder that offers it.
    TStringList expected;
    expected.Assign(catalogue);
    // Index 0 is the default entry in all rows, so index 1 is the first real language.
    const QString name = languages.value(1);
    lang.SelectLanguage(name);
    // Only the folder part is compared. Where one folder holds two files for a name, either may
    // come first in the directory, and a comparison of file names would depend on that.
    QCOMPARE(QFileInfo(root.relativeFilePath(lang.LanguageFile())).path(),
             QFileInfo(expected.Values(name)).path());
}

// Rows for the folders searched for language files. Both columns are relative to the temporary
// root; a data folder is given without the "dorvane/lang" that the result adds to it.
void TestLanguages::languageFolders_data()
{
    // The program in bin/, its shared files in share/dorvane/lang; home/ and other/ hold
    // dorvane/lang, empty/ does not; linked/ is a link to share/.
    QTest::addColumn<QStringList>("dataFolders");
    QTest::addColumn<QStringList>("folders");

    const QString shared = QStringLiteral("share/dorvane/lang");
    QTest::newRow("program folder, then the installed folder")
        << QStringList{} << QStringList{"bin", shared};
    // The row names "other" before "home", against alphabetical order, so a result that was sorted
    // would fail.
    QTest::newRow("then the data folders in their order")
        << QStringList{"other", "home"}
        << QStringList{"bin", shared, "other/dorvane/lang", "home/dorvane/lang"};
    // "empty" exists but has no language folder inside, and "missing" does not exist at all; both
    // are left out in the same way.
    QTest::newRow("folders without language folder left out")
        << QStringList{"empty", "missing", "home"}
        << QStringList{"bin", shared, "home/dorvane/lang"};
    // "linked" and "bin/../share" both lead to the installed folder already in the list, and
    // "home/" differs from "home" only by its slash. Comparing plain path text would list these
    // folders again.
    QTest::newRow("a folder reached twice counts once, at its first place")
        << QStringList{"home", "linked", "bin/../share", "home/", "home"}
        << QStringList{"bin", shared, "home/dorvane/lang"};
}

// Lays out the folder tree the rows describe and compares the result in order, since an earlier
// folder takes precedence in the search.
void TestLanguages::languageFolders()
{
    QFETCH(QStringList, dataFolders);
    QFETCH(QStringList, folders);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir root(dir.path());
    for (const char* folder :
         {"bin", "share/dorvane/lang", "home/dorvane/lang", "other/dorvane/lang", "empty"})
        QVERIFY(root.mkpath(QString::fromLatin1(folder)));
    // The link needs an absolute target here, because a relative one would be resolved from the
    // link's own place. A system that cannot make links fails at this line.
    QVERIFY(QFile::link(root.filePath("share"), root.filePath("linked")));

    QStringList data;
    for (const QString& folder : dataFolders)
        data.append(root.filePath(folder));
    QStringList found;
    for (const QString& folder : LanguageFolders(root.filePath("bin"), data))
        found.append(root.relativeFilePath(folder));
    QCOMPARE(found, folders);
}

// Three outcomes are covered: a known name loads its file, the default entry clears the
// translations, and an unknown name changes nothing. "autorun" is the expected translation of
// "Autorun" afterwards.
void TestLanguages::selectLanguage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("autorun");
    QTest::addColumn<QString>("languageName");

    // German is loaded before each row.
    QTest::newRow("lower case") << "english"
                                << "Run at log-on"
                                << "english";
    // The name reported afterwards is the one passed in, in its own letter case, not the "English"
    // of the catalogue.
    QTest::newRow("upper case") << "ENGLISH"
                                << "Run at log-on"
                                << "ENGLISH";
    // With nothing loaded a text translates to itself, so "Autorun" comes back unchanged.
    QTest::newRow("default") << "< Default >"
                             << "Autorun"
                             << "< Default >";
    QTest::newRow("default, other case") << "< DEFAULT >"
                                         << "Autorun"
                                         << "< DEFAULT >";
    // The default entry is matched with its blanks. Without them this is just an unknown name, and
    // German stays loaded.
    QTest::newRow("default without blanks") << "<Default>"
                                            << "Autostart"
                                            << "Deutsch";
    QTest::newRow("trailing blank") << "English "
                                    << "Autostart"
                                    << "Deutsch";
    QTest::newRow("part of a name") << "Eng"
                                    << "Autostart"
                                    << "Deutsch";
    QTest::newRow("file name") << "english.lng"
                               << "Autostart"
                               << "Deutsch";
    QTest::newRow("empty") << ""
                           << "Autostart"
                           << "Deutsch";
}

// German goes first so that a selection without effect can be told from one that clears: the
// former still gives "Autostart", the latter "Autorun".
void TestLanguages::selectLanguage()
{
    QFETCH(QString, name);
    QFETCH(QString, autorun);
    QFETCH(QString, languageName);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    WriteFile(dir.filePath("english.lng"), "Autorun=Run at log-on\n");
    WriteFile(dir.filePath("deutsch.lng"), "Autorun=Autostart\n");

    TMultiLang lang;
    lang.FindLanguages(dir.path());
    lang.SelectLanguage("Deutsch");
    QCOMPARE(lang.Translate("Autorun"), QString("Autostart"));

    lang.SelectLanguage(name);
    QCOMPARE(lang.Translate("Autorun"), autorun);
    QCOMPARE(lang.LanguageName(), languageName);
    // Each file holds one line, so the count is 1 whether German stayed or English replaced it,
    // and 0 only after the default entry.
    QCOMPARE(lang.Translations().Count(), autorun == "Autorun" ? 0 : 1);
}

// Two ways for a catalogued name to have no file behind it when it is selected.
void TestLanguages::missingFileResets_data()
{
    QTest::addColumn<bool>("directory");
    QTest::newRow("file removed after the search") << false;
    QTest::newRow("entry is a directory") << true;
}

// When the file is gone, the selection still takes effect: the old translations are cleared and
// the new name is reported, but the path of the last file loaded is kept. No error is raised,
// unlike for a file that exists but cannot be read.
void TestLanguages::missingFileResets()
{
    QFETCH(bool, directory);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    WriteFile(dir.filePath("deutsch.lng"), "Autorun=Autostart\n");
    if (directory)
        QVERIFY(QDir(dir.path()).mkdir("english.lng"));
    else
        WriteFile(dir.filePath("english.lng"), "Autorun=Run at log-on\n");

    TMultiLang lang;
    QCOMPARE(lang.FindLanguages(dir.path()), 2);
    lang.SelectLanguage("Deutsch");
    const QString german = lang.LanguageFile();
    QCOMPARE(QFileInfo(german).fileName(), QString("deutsch.lng"));
    // Removed only after the search, so that the catalogue still lists it.
    if (!directory) QVERIFY(QFile::remove(dir.filePath("english.lng")));

    lang.SelectLanguage("English");
    QCOMPARE(lang.Translations().Count(), 0);
    QCOMPARE(lang.Translate("Autorun"), QString("Autorun"));
    QCOMPARE(lang.LanguageName(), QString("English"));
    // Still the German path, although its translations are no longer in use; the path alone does
    // not tell what is loaded.
    QCOMPARE(lang.LanguageFile(), german);
}

// The second selection names the language already active and must still read the file, so that
// edits to it show without a switch to another language and back.
void TestLanguages::selectingAgainRereadsFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    WriteFile(dir.filePath("deutsch.lng"), "Autorun=Autostart\n");
    TMultiLang lang;
    lang.FindLanguages(dir.path());
    lang.SelectLanguage("Deutsch");
    WriteFile(dir.filePath("deutsch.lng"), "Autorun=Selbststart\n");
    lang.SelectLanguage("Deutsch");
    QCOMPARE(lang.Translate("Autorun"), QString("Selbststart"));
}

// A failed read raises EFOpenError and leaves the translations and the file path as they were. The
// new content must therefore be read completely before the old is given up.
void TestLanguages::unreadableFileKeepsTranslations()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    WriteFile(dir.filePath("deutsch.lng"), "Autorun=Autostart\n");
    const QString locked = dir.filePath("locked.lng");
    WriteFile(locked, "Autorun=Gesperrt\n");
    if (!QFile::setPermissions(locked, QFileDevice::Permissions()))
        QSKIP("file permissions cannot make a file unreadable here");

    TMultiLang lang;
    lang.FindLanguages(dir.path());
    lang.SelectLanguage("Deutsch");

    // A user such as root can open the file in spite of its permissions, so the test tries it
    // first and picks its way of provoking the error accordingly.
    QFile probe(locked);
    if (probe.open(QIODevice::ReadOnly)) {
        // Permissions do not stop this user; a file that exists and fails to read does.
        probe.close();
        QVERIFY_THROWS_EXCEPTION(EFOpenError, lang.LoadLanguageFile("/proc/self/mem"));
    } else {
        try {
            lang.SelectLanguage("Locked");
            QFAIL("no error raised");
        } catch (const EFOpenError& e) {
            // Only the start is compared, because the reason after it comes from the system and
            // can vary.
            QVERIFY2(e.Text().startsWith("Cannot open file \"" + locked + "\". "),
                     qPrintable(e.Text()));
        }
    }
    QCOMPARE(lang.Translate("Autorun"), QString("Autostart"));
    QCOMPARE(QFileInfo(lang.LanguageFile()).fileName(), QString("deutsch.lng"));
}

// Rows for messages whose places are already filled in. The message has to be matched back to a
// line such as "cannot copy %1 to %2: %3", its parts taken out, and these put into the
// translation.
void TestLanguages::translateMessage_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");

    const QByteArray messages =
        "Cannot create file \"%1\". %2=Datei \"%1\" nicht schreibbar. %2\r\n"
        "Permission denied=Keine Berechtigung\r\n"
        "The wallpaper was not set: %1=Nicht gesetzt: %1\r\n"
        "cannot copy %1 to %2: %3=%3, als %2 von %1 kopiert\r\n";
    QTest::newRow("whole text") << messages << "Permission denied"
                                << "Keine Berechtigung";
    // The message splits into the path for %1 and "Permission denied" for %2. The second part has
    // a line of its own, so it is translated before it is put in.
    QTest::newRow("places filled, the reason translated")
        << messages << "Cannot create file \"/home/ann/.config/x.ini\". Permission denied"
        << "Datei \"/home/ann/.config/x.ini\" nicht schreibbar. Keine Berechtigung";
    QTest::newRow("reason without a line stays")
        << messages << "Cannot create file \"/a\". Disk on fire"
        << "Datei \"/a\" nicht schreibbar. Disk on fire";
    // The outer line yields "cannot copy /a to /b: Permission denied" as its %1. That part matches
    // a line too, giving /a, /b and the reason, and the translation puts the third place first.
    QTest::newRow("message inside a message, places in another order")
        << messages << "The wallpaper was not set: cannot copy /a to /b: Permission denied"
        << "Nicht gesetzt: Keine Berechtigung, als /b von /a kopiert";
    // The path itself contains "%2". Filling the places one after the other would replace that
    // mark with the reason, so they have to be filled in a single pass.
    QTest::newRow("a part that holds a place mark stays as it is")
        << messages << "Cannot create file \"/%2/%1\". Permission denied"
        << "Datei \"/%2/%1\" nicht schreibbar. Keine Berechtigung";
    // "Could not" differs from the "Cannot" of the line, so nothing matches and the whole message
    // comes back, its reason untranslated as well.
    QTest::newRow("text around the places must match")
        << messages << "Could not create file \"/a\". Permission denied"
        << "Could not create file \"/a\". Permission denied";
    QTest::newRow("no language") << QByteArray() << "Permission denied"
                                 << "Permission denied";
}

void TestLanguages::translateMessage()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    WriteFile(dir.filePath(QStringLiteral("Deutsch.lng")), file);
    TMultiLang lang;
    QCOMPARE(lang.FindLanguages(dir.path()), 1);
    // The row without a language leaves its empty file unselected, which tests a translator that
    // has loaded nothing; the search still counts the file.
    if (!file.isEmpty()) lang.SelectLanguage(QStringLiteral("Deutsch"));
    QCOMPARE(lang.TranslateMessage(message), expected);
}

// Rows for the file format, one rule each: how a line splits into name and value, how names are
// compared, and how bytes become text.
void TestLanguages::translate_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("first of two lines") << QByteArray("Tile=Kacheln\r\nTile=Fliesen\r\n") << "Tile"
                                        << "Kacheln";
    QTest::newRow("case of name ignored")
        << QByteArray("save SETTINGS?=Speichern?\r\n") << "Save settings?"
        << "Speichern?";
    QTest::newRow("blank after name belongs to it")
        << QByteArray("Save settings? =Speichern?\r\n") << "Save settings?"
        << "Save settings?";
    QTest::newRow("blank before value kept") << QByteArray("Calendar= Kalender\r\n") << "Calendar"
                                             << " Kalender";
    // An empty value is a translation in its own right: the result is empty, not the text asked
    // for, and the search does not go on to the second line.
    QTest::newRow("empty value") << QByteArray("Autorun=\r\nAutorun=Autostart\r\n") << "Autorun"
                                 << "";
    QTest::newRow("line without equals") << QByteArray("Autorun\r\n") << "Autorun"
                                         << "Autorun";
    QTest::newRow("not listed") << QByteArray("Tile=Kacheln\r\n") << "Stretch"
                                << "Stretch";
    // A name ends at the first equals sign, so this line is stored under "MM-DD", and a text that
    // contains the sign can never equal a name.
    QTest::newRow("text with equals never matches")
        << QByteArray("MM-DD=Name=Falsch\r\n") << "MM-DD=Name"
        << "MM-DD=Name";
    // The literal is split after the mark because a hex escape takes in every hex digit that
    // follows, and the "A" of "Autorun" is one. The same holds for the "b" after \x9C in other
    // rows.
    QTest::newRow("byte-order mark is no part of the first line")
        << QByteArray("\xEF\xBB\xBF"
                      "Autorun=Autostart\r\nTile=Kacheln\r\n")
        << "Autorun"
        << "Autostart";
    QTest::newRow("UTF-8 after byte-order mark") << QByteArray("\xEF\xBB\xBF"
                                                               "Tile=Kacheln\r\nAbout...=\xC3\x9C"
                                                               "ber...\r\n")
                                                 << "About..." << QStringLiteral("\u00DCber...");
    // Only a mark at the very start is removed. Here it becomes part of the second line's name,
    // which then no longer equals "Autorun".
    QTest::newRow("byte-order mark later on is text") << QByteArray("Tile=Kacheln\r\n\xEF\xBB\xBF"
                                                                    "Autorun=Autostart\r\n")
                                                      << "Autorun"
                                                      << "Autorun";
    QTest::newRow("line after byte-order mark")
        << QByteArray("\xEF\xBB\xBF"
                      "Autorun=Autostart\r\nTile=Kacheln\r\n")
        << "Tile"
        << "Kacheln";
    QTest::newRow("LF endings") << QByteArray("Calendar=Kalender\nTile=Kacheln") << "Tile"
                                << "Kacheln";
    QTest::newRow("CR endings") << QByteArray("Calendar=Kalender\rTile=Kacheln\r") << "Tile"
                                << "Kacheln";
    // The length is given because the constructor would otherwise stop at the zero byte: 19 bytes
    // before it, the zero itself, and 14 after it make 34.
    QTest::newRow("zero byte ends content")
        << QByteArray("Calendar=Kalender\r\n\0Tile=Kacheln\r\n", 34) << "Tile"
        << "Tile";
    // Without a mark the bytes are read in the encoding of the locale. The expected text is
    // decoded the same way, so the row holds whatever that encoding is.
    QTest::newRow("locale encoding") << QByteArray("About...=\xC3\x9C"
                                                   "ber...\r\n")
                                     << "About..."
                                     << QString::fromLocal8Bit("\xC3\x9C"
                                                               "ber...");
}

// Loads the file by its path, without a search or a selection, so only reading and lookup are
// tested.
void TestLanguages::translate()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, text);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    WriteFile(dir.filePath("test.lng"), file);
    TMultiLang lang;
    lang.LoadLanguageFile(dir.filePath("test.lng"));
    QCOMPARE(lang.Translate(text), expected);
}

// The rows are a fixed list, so a new language file is checked only once it has a row here.
void TestLanguages::shippedFilesAreComplete_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("name"); // as the language list shows it
    QTest::newRow("German") << "deutsch.lng"
                            << "Deutsch";
    QTest::newRow("French") << "Français.lng"
                            << "Français";
    QTest::newRow("Spanish") << "Español.lng"
                             << "Español";
    QTest::newRow("Italian") << "Italiano.lng"
                             << "Italiano";
    QTest::newRow("Dutch") << "Nederlands.lng"
                           << "Nederlands";
    QTest::newRow("Polish") << "Polski.lng"
                            << "Polski";
    QTest::newRow("Portuguese (Brazil)") << "Português (Brasil).lng"
                                         << "Português (Brasil)";
    QTest::newRow("Russian") << "Русский.lng"
                             << "Русский";
    QTest::newRow("Czech") << "Čeština.lng"
                           << "Čeština";
    QTest::newRow("Swedish") << "Svenska.lng"
                             << "Svenska";
}

// Checks the real language files in both directions: every text in AllTexts has a line with a
// value, and every line belongs to a text in AllTexts. A text added to that list therefore needs a
// line in all the files named by the rows.
void TestLanguages::shippedFilesAreComplete()
{
    QFETCH(QString, file);
    QFETCH(QString, name);

    TMultiLang lang;
    lang.FindLanguages(QStringLiteral(DORVANE_LANG_DIR));
    QVERIFY2(lang.Languages.Lines().contains(name), qPrintable(lang.Languages.Lines().join(u',')));
    lang.SelectLanguage(name);
    QCOMPARE(QFileInfo(lang.LanguageFile()).fileName(), file);
    for (const QString& text : AllTexts) {
        const QString translated = lang.Translate(text);
        // Translate gives back the text itself when there is no line for it, so its result cannot
        // show a gap. Looking the name up does.
        QVERIFY2(lang.Translations().IndexOfName(text) >= 0, qPrintable(text));
        QVERIFY2(!translated.isEmpty(), qPrintable(text));
    }
    // Every line names a text of the windows; a misspelt name would never match.
    for (const QString& line : lang.Translations().Lines())
        QVERIFY2(AllTexts.contains(TStringList::NameOf(line)), qPrintable(line));
    // UTF-8 with the mark that says so, so that it reads alike under every Windows code page.
    QFile raw(lang.LanguageFile());
    // The file is read again as raw bytes, because the loaded translations no longer show whether
    // a mark was there or whether the bytes were valid.
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8(bytes);
    QVERIFY(!text.isEmpty() && !utf8.hasError());
}

// The guiless main creates a QCoreApplication, so the tests run without a display. The .moc file
// included after it is needed because a class with Q_OBJECT is defined in this source file, not in
// a header.
QTEST_GUILESS_MAIN(TestLanguages)
#include "tst_languages.moc"
