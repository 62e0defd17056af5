// "Disc header..." in offscreen widget tests: the menu entry and the dialog over the
// record and the settings file, the device information following the fields, the
// refusal of letters IP.BIN cannot hold, and showing and writing the selfboot folder's
// IP.BIN after the question.
#include "app/disc_header_dialog.h"
#include "app_fixture.h"
#include "selfboot/ip_bin.h"
#include "tests/dialogs/modal.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSpinBox>

namespace wk::test {
namespace {

class DiscHeaderWindow : public AppFixture {
protected:
    template <typename T>
    static T* in(QWidget* dialog, const char* name) {
        T* found = dialog->findChild<T*>(name);
        if (!found) ADD_FAILURE() << "no control " << name;
        return found;
    }
    static void press(QWidget* dialog, const QString& caption) {
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == caption) return button->click();
        ADD_FAILURE() << "no button " << caption.toStdString();
    }
};

TEST_F(DiscHeaderWindow, ChoiceIsCheckedKeptInTheRecordAndSaved) {
    ASSERT_TRUE(load());
    EXPECT_EQ(window->session().discHeader, DiscHeader{});
    QAction* entry = action("mnuExtrasDiscHeader");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), "Disc header...");
    EXPECT_TRUE(get<QMenu>("mnuExtras")->actions().contains(entry));

    bool seen = false;
    OnNextModal([&](QWidget* dialog) {
        seen = true;
        EXPECT_EQ(in<QLineEdit>(dialog, "txtTitle")->text(), "Wyvernkiln");
        EXPECT_EQ(in<QLineEdit>(dialog, "txtTitle")->maxLength(), 128);
        EXPECT_TRUE(in<QCheckBox>(dialog, "chkToday")->isChecked());
        EXPECT_FALSE(in<QDateEdit>(dialog, "dtpReleaseDate")->isEnabled());
        EXPECT_TRUE(in<QCheckBox>(dialog, "chkPeripheral4")->isChecked());  // VGA
        EXPECT_EQ(in<QLabel>(dialog, "lblDeviceInfo")->text(), "B6D8 CD-ROM1/1");
        in<QLineEdit>(dialog, "txtProductNumber")->setText("HDR-0001");
        in<QSpinBox>(dialog, "spnDiscCount")->setValue(2);
        EXPECT_EQ(in<QLabel>(dialog, "lblDeviceInfo")->text(), "0244 CD-ROM1/2");

        in<QLineEdit>(dialog, "txtTitle")->setText(QString::fromUtf8("Café Wyvern"));
        press(dialog, "OK");
        ASSERT_EQ(ui.texts().size(), 1u);
        EXPECT_EQ(ui.texts()[0].rfind("The game title holds characters that IP.BIN cannot store", 0), 0u);
        EXPECT_EQ(ui.asked[0].kind, MessageKind::Error);
        EXPECT_TRUE(dialog->isVisible());

        in<QLineEdit>(dialog, "txtTitle")->setText("Cafe Wyvern");
        in<QCheckBox>(dialog, "chkEurope")->setChecked(false);
        in<QCheckBox>(dialog, "chkPeripheral4")->setChecked(false);
        press(dialog, "OK");
    });
    window->discHeaderClicked();
    ASSERT_TRUE(seen);
    DiscHeader expected;
    expected.title = "Cafe Wyvern";
    expected.productNumber = "HDR-0001";
    expected.discCount = 2;
    expected.europe = false;
    expected.peripherals &= ~ipbin::kPeripheralVga;
    EXPECT_EQ(window->session().discHeader, expected);
    const std::string saved = settings();
    EXPECT_NE(saved.find("[Disc header]"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Title=Cafe Wyvern"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Regions=J,U"), std::string::npos) << saved;

    // The next run starts with the saved choice; Cancel keeps it.
    restart();
    ASSERT_TRUE(load());
    EXPECT_EQ(window->session().discHeader, expected);
    OnNextModal([&](QWidget* dialog) {
        in<QLineEdit>(dialog, "txtTitle")->setText("Other");
        press(dialog, "Cancel");
    });
    window->discHeaderClicked();
    EXPECT_EQ(window->session().discHeader, expected);
}

TEST_F(DiscHeaderWindow, ShowsAndWritesTheFoldersIpBinAfterAsking) {
    std::string bytes(ipbin::kFileSize, '\x5A');
    const std::string header = std::string("SEGA SEGAKATANA SEGA ENTERPRISES") + "8B40 GD-ROM2/3  " + "J       " +
                               "0000013 " + "HDR-0042  " + "V1.002" + "19991127        " + "1ST_READ.BIN    " +
                               "SOME MAKER      " + "OLD GAME" + std::string(120, ' ');
    bytes.replace(0, header.size(), header);
    app.write("game/IP.BIN", bytes);
    DiscHeaderDialog dialog(DiscHeader{}, app.str() + "/game", ui, nullptr);

    dialog.showIpBinClicked();
    const DiscHeader shown = dialog.choice();
    // Bit 1 has no box and stays.
    EXPECT_EQ(shown, (DiscHeader{"OLD GAME", "SOME MAKER", "HDR-0042", "V1.002", "19991127", true, false, false, 0x13, 2, 3}));
    EXPECT_TRUE(ui.asked.empty());

    DiscHeader changed = shown;
    changed.title = "NEW GAME";
    changed.usa = true;
    dialog.setChoice(changed);
    ui.answers = {false};
    dialog.writeIpBinClicked();
    ASSERT_EQ(ui.asked.size(), 1u);
    EXPECT_EQ(ui.asked[0].kind, MessageKind::Question);
    EXPECT_EQ(ui.asked[0].text, "Do you want to write this header into " + app.str() +
                                    "/game/IP.BIN? Its bootstrap and logo stay as they are.");
    EXPECT_EQ(app.read("game/IP.BIN"), bytes);

    ui.answers = {true};
    dialog.writeIpBinClicked();
    const std::string after = app.read("game/IP.BIN");
    ASSERT_EQ(after.size(), bytes.size());
    EXPECT_EQ(after.substr(0x30, 16), "JU      0000013 ");
    EXPECT_EQ(after.substr(0x80, 8), "NEW GAME");
    EXPECT_EQ(after.substr(0x3724, 28), "For USA and CANADA.         ");
    EXPECT_EQ(after.substr(0x100, 0x3600), bytes.substr(0x100, 0x3600));
    EXPECT_EQ(after.substr(0x3760), bytes.substr(0x3760));  // the logo area and the rest
    EXPECT_EQ(ui.texts().back(), "The header was written into " + app.str() + "/game/IP.BIN.");

    DiscHeaderDialog nowhere(DiscHeader{}, app.str() + "/empty", ui, nullptr);
    nowhere.showIpBinClicked();
    EXPECT_EQ(ui.texts().back(), "There is no IP.BIN in the selfboot folder.");
}

}  // namespace
}  // namespace wk::test
