// Favourite addresses in the whole application: the library's "Online
// services" band and the radio page's favourites, read from and written to
// ksfavoriteurls.ini at start-up and at the orderly close.
#include "library/online/ui/online_services_btn.h"
#include "library/online/ui/radio_page.h"
#include "library/ui/library_bands.h"
#include "online_app.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {
using namespace online_test;

// Each test calls Start itself rather than in SetUp, so a test can first put files into the
// temporary home; the damaged-file test writes ksfavoriteurls.ini before the first Start.
class Favorites : public OnlineApp {
protected:
    // The list is fetched again on every call, so after a delete click it shows the band as it is
    // now; the deletion loop below depends on that.
    QList<TOnlineServicesBtn*> Buttons() const { return library->bands()->OnlineServiceButtons(); }
    QStringList ButtonAddresses() const {
        QStringList list;
        for (TOnlineServicesBtn* b : Buttons())
            list << b->Address();
        return list;
    }
    // Reads the section straight from ksfavoriteurls.ini in the temporary home, so it shows what
    // is on disk at this moment, not what the windows hold in memory.
    QStringList Section(const char* name) const {
        return favorites::ReadSection(FavoritesFile(), QString::fromLatin1(name));
    }
};

TEST_F(Favorites, FirstStartShowsTheBuiltInsAndTheCloseWritesBothSections) {
    Start();
    // The options window wrote the stations at once; the band waits for the close.
    EXPECT_EQ(Section("Favorites"), favorites::DefaultStations());
    // Before the close, the OnlineServices section is still empty even though the band already
    // shows the built-in addresses.
    EXPECT_TRUE(Section("OnlineServices").isEmpty());
    EXPECT_EQ(ButtonAddresses(), favorites::DefaultOnlineServices());
    EXPECT_EQ(app->RadioPage()->Favorites(), favorites::DefaultStations());
    // The service-name button's tooltip carries the full address.
    EXPECT_EQ(Buttons().first()->serviceName()->toolTip(),
              favorites::DefaultOnlineServices().first());
    Close();
    EXPECT_EQ(Section("OnlineServices"), favorites::DefaultOnlineServices());
    EXPECT_EQ(Section("Favorites"), favorites::DefaultStations());
}

TEST_F(Favorites, DeletingEveryButtonWritesTotalZeroAndTheBuiltInsReturn) {
    Start();
    TLibraryBand* band = library->bands()->OnlineServices();
    band->SetExpanded(true);
    // With the built-in buttons the expanded band measures 70 + 38 * 2 = 146; once every button is
    // gone it must fall back to 70.
    EXPECT_EQ(band->Content()->maximumHeight() + band->HeaderButton()->maximumHeight(),
              70 + 38 * 2);
    // WaitFor runs the event loop until the count is one lower, so each pass clicks a button that
    // is still present, and a click that removes nothing fails here instead of looping forever.
    while (!Buttons().isEmpty()) {
        const int before = int(Buttons().size());
        QTest::mouseClick(Buttons().first()->deleteButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return Buttons().size() == before - 1; }));
    }
    EXPECT_EQ(band->Content()->maximumHeight() + band->HeaderButton()->maximumHeight(), 70);
    Close();
    // An emptied list is stored as "total=0", not as a missing section; the next Start shows that
    // such a file still brings the built-ins back.
    EXPECT_TRUE(ReadAll(FavoritesFile()).contains("[OnlineServices]\ntotal=0\n"));
    // Close reset both app and dataModule, so this Start builds a fresh application over the same
    // home and reads the file just written.
    Start();
    EXPECT_EQ(ButtonAddresses(), favorites::DefaultOnlineServices());
}

TEST_F(Favorites, ADamagedFileLoadsWhatIsSoundAndIsNotRewrittenUntilSomethingChanges) {
    // Damage of several kinds: total far above the entries, numbering gaps (url2, url5, url9), a 1
    // MiB url5, an empty url3, and a url4 beyond Favorites' total=3. The expectations below keep
    // only two.example and nine.example, and only url1 among the stations.
    const QByteArray damaged =
        "[OnlineServices]\ntotal=2000000000\nurl2=http://two.example/\nurl5=" +
        QByteArray(1024 * 1024, 'x') +
        "\nurl9=https://nine.example/\n[Favorites]\ntotal=3\nurl1=http://radio.example/a.pls\n"
        "url3=\nurl4=http://beyond.example/\n";
    // The damaged file is written raw, so the bytes can be compared exactly after each close.
    QFile f(FavoritesFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(damaged);
    f.close();

    Start();
    EXPECT_EQ(ButtonAddresses(), (QStringList{"http://two.example/", "https://nine.example/"}));
    EXPECT_EQ(app->RadioPage()->Favorites(), QStringList{"http://radio.example/a.pls"});
    Close();
    // With nothing changed, the close leaves the file byte for byte, and the next line shows that
    // no second file was created beside it.
    EXPECT_EQ(ReadAll(FavoritesFile()), damaged);
    EXPECT_EQ(QDir(home.path()).entryList({"ksfavoriteurls*"}), QStringList{"ksfavoriteurls.ini"});

    // A change: the file as it was is kept aside, the new one holds the lists.
    Start();
    // Typing an address and pressing the favourite button is the change that forces the lists to
    // be written.
    TRadioPage* page = app->RadioPage();
    page->combo()->setEditText("http://added.example/b.m3u");
    QTest::mouseClick(page->favoriteButton(), Qt::LeftButton);
    Close();
    // The file as it was before the rewrite is kept under the ".bad" suffix; the new file holds
    // only the entries that loaded, plus the added one.
    EXPECT_EQ(ReadAll(FavoritesFile() + ".bad"), damaged);
    EXPECT_EQ(Section("Favorites"),
              (QStringList{"http://radio.example/a.pls", "http://added.example/b.m3u"}));
    EXPECT_EQ(Section("OnlineServices"),
              (QStringList{"http://two.example/", "https://nine.example/"}));
    // Staying under 4096 bytes shows the 1 MiB url5 value was not carried over into the rewrite.
    EXPECT_LT(QFileInfo(FavoritesFile()).size(), 4096);
}

TEST_F(Favorites, TheRadioPagesFavouriteButtonAddsAndRemoves) {
    Start();
    TRadioPage* page = app->RadioPage();
    QComboBox* combo = page->combo();
    // The combo already holds the built-in stations; every add and remove below is counted against
    // this number.
    const int builtIn = combo->count();

    // Without a scheme: stored and shown with "http://"; pressed again, removed.
    combo->setEditText("radio.example:8000/live.pls");
    // For an address that is not a favourite, the button offers to add it.
    EXPECT_FALSE(page->ShowsRemove());
    EXPECT_EQ(page->favoriteButton()->toolTip(), "Add to favorites");
    QTest::mouseClick(page->favoriteButton(), Qt::LeftButton);
    EXPECT_EQ(combo->currentText(), "http://radio.example:8000/live.pls");
    EXPECT_EQ(combo->count(), builtIn + 1);
    EXPECT_TRUE(page->ShowsRemove());
    EXPECT_EQ(page->favoriteButton()->toolTip(), "Remove from favorites");
    QTest::mouseClick(page->favoriteButton(), Qt::LeftButton);
    EXPECT_EQ(combo->count(), builtIn);
    // Removing the favourite drops it from the list but leaves the typed text in the edit.
    EXPECT_EQ(combo->currentText(), "http://radio.example:8000/live.pls"); // the edited text stays

    // An https favourite is found in any case and removed.
    combo->setEditText("https://secure.example/s.m3u");
    // Added here, then looked up below with the scheme and host in upper case.
    QTest::mouseClick(page->favoriteButton(), Qt::LeftButton);
    combo->setEditText("HTTPS://SECURE.example/s.m3u");
    EXPECT_TRUE(page->ShowsRemove());
    QTest::mouseClick(page->favoriteButton(), Qt::LeftButton);
    EXPECT_EQ(combo->count(), builtIn);

    // What the URL check rejects, and nothing at all, are said.
    combo->setEditText("bad host/x");
    QTest::mouseClick(page->favoriteButton(), Qt::LeftButton);
    EXPECT_EQ(Notice("RadioNotice"), "Invalid Url: http://bad host/x");
    CloseNotices();
    // An empty edit gives its own notice instead of the invalid-URL one.
    combo->setEditText("");
    QTest::mouseClick(page->favoriteButton(), Qt::LeftButton);
    EXPECT_EQ(Notice("RadioNotice"), "You must enter a url.");
    CloseNotices();
    // Neither rejected input reached the list.
    EXPECT_EQ(combo->count(), builtIn);

    Close();
    // Every add was matched by a remove, so the close writes exactly the built-in stations.
    EXPECT_EQ(Section("Favorites"), favorites::DefaultStations());
}

} // namespace
