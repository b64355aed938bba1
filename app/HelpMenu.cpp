/*
 * Supplies the help texts and the two menu items that show them. Two fixed tables pair each
 * gesture with its meaning; Table lays one out as aligned plain text, and KeysAndMouseText joins
 * both under headings. AddHelpItems connects its actions to handlers that build the text when
 * triggered. The tables are only read as text, so changing an entry here binds no key.
 */
#include "HelpMenu.h"

#include "app/AppIdentity.h"
#include "app/MenuItems.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

const std::vector<THelpEntry>& KeyHelp()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Entries are shown in the order written here.
    static const std::vector<THelpEntry> keys = {
        {"Ctrl+O", "open a tileset"},
        {"Ctrl+E", "export the sheet as a PNG"},
        {"Ctrl+Shift+E", "export the selected tile or rectangle as a PNG"},
        {"Ctrl+PgDown", "the next tileset in the folder"},
        {"Ctrl+PgUp", "the previous tileset in the folder"},
        {"Ctrl+Q", "close the program"},
        {"Ctrl+C", "copy the selected tiles, or the sheet"},
        {"Ctrl++, Ctrl+=", "zoom in"},
        {"Ctrl+-", "zoom out, down to actual size"},
        {"Ctrl+Shift+-", "zoom out below actual size"},
        {"Ctrl+0", "actual size"},
        {"Ctrl+W", "fit the width"},
        {"Ctrl+Shift+W", "fit the whole set"},
        {"Ctrl+Shift+G", "grid"},
        {"Ctrl+Shift+N", "tile numbers"},
        {"Ctrl+Shift+P", "palette panel"},
        {"Ctrl+Shift+R", "show the last partial row"},
        {"Ctrl+G", "go to a tile"},
        {"F5", "reload the file"},
        {"F1", "this list"},
        {"Up, Down", "scroll by a tile row; with a tile selected, move the selection"},
        {"Left, Right", "with a tile selected, move the selection"},
        {"Shift+arrows", "grow or shrink the selected rectangle"},
        {"PgUp, PgDown", "scroll by the pane's height"},
        {"Home, End", "the top and the bottom of the sheet"},
        {"Esc", "clear the selection"},
    };
    return keys;
}

const std::vector<THelpEntry>& MouseHelp()
{
    static const std::vector<THelpEntry> mouse = {
        {"click", "select a tile"},
        {"Shift+click", "select the rectangle from the selected tile to this one"},
        {"wheel", "scroll; Shift+wheel scrolls sideways"},
        {"Ctrl+wheel", "zoom about the pointer"},
        {"Space+drag, middle drag", "drag the sheet"},
        {"click a swatch", "highlight that colour's pixels on the sheet"},
        {"drop files", "open them"},
    };
    return mouse;
}

namespace {

// Two passes: the first finds the longest Keys text, the second pads each one to that width plus
// two blanks. For the mouse table the longest is "Space+drag, middle drag" with 23 characters, so
// the meanings start after 25.
QString Table(const std::vector<THelpEntry>& entries)
{
    int width = 0;
    for (const THelpEntry& e : entries)
        width = std::max(width, static_cast<int>(QString::fromUtf8(e.Keys).size()));
    QString text;
    for (const THelpEntry& e : entries)
        text += QString::fromUtf8(e.Keys).leftJustified(width + 2) + QString::fromUtf8(e.What) + '\n';
    return text;
}

} // namespace

QString KeysAndMouseText()
{
    return QStringLiteral("Keys\n\n") + Table(KeyHelp()) + QStringLiteral("\nMouse\n\n") + Table(MouseHelp());
}

QString AboutText()
{
    // Both values go in with one arg call, so a percent sign in the title is not taken for a place
    // marker.
    return QStringLiteral("%1 %2\n\nShows the tiles of Tarnix tilesets (*.tnx) with their palette.\n"
                          "Orlundsoft")
        .arg(QString::fromUtf8(ApplicationTitle), QStringLiteral(TNX_VERSION));
}

void AddHelpItems(QMenu& menu, QWidget& window)
{
    QAction* keys = NewAction(&menu, QStringLiteral("KeysHelp1"), QStringLiteral("&Keys and Mouse"),
                              {QKeySequence(Qt::Key_F1)});
    QAction* about = NewAction(&menu, QStringLiteral("About1"),
                               QStringLiteral("&About %1").arg(QString::fromUtf8(ApplicationTitle)));
    menu.addActions({keys, about});
    // The window is the connection's context as well as the captured reference: when it is
    // destroyed the connection goes too, and the handler can't run on a dead window.
    QObject::connect(keys, &QAction::triggered, &window, [&window] {
        QDialog box(&window);
        box.setObjectName(QStringLiteral("KeysHelpDialog1"));
        box.setWindowTitle(QStringLiteral("Keys and Mouse"));
        auto* layout = new QVBoxLayout(&box);
        auto* text = new QPlainTextEdit(KeysAndMouseText(), &box);
        text->setReadOnly(true);
        // Table aligns its columns with blanks, which line up only in a fixed-width font.
        text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        text->setMinimumSize(560, 420);
        layout->addWidget(text);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &box);
        // The Close button has the reject role, so it is this signal that ends exec.
        QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
        layout->addWidget(buttons);
        box.exec();
    });
    QObject::connect(about, &QAction::triggered, &window, [&window] {
        QMessageBox::about(&window, QStringLiteral("About %1").arg(QString::fromUtf8(ApplicationTitle)), AboutText());
    });
}
