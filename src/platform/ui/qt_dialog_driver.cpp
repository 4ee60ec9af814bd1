// The dialogs as Qt shows them.
#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/dialog_driver.h"
#include "platform/ui/form.h"
#include "platform/ui/qt_bridge.h"

namespace ui {

namespace {

// The opaque owner handle is taken to be a QWidget. Without one, the application's active window
// is used, which may itself be null and so leave the dialog without a parent.
QWidget* OwnerWidget(void* owner)
{
    if (owner)
        return static_cast<QWidget*>(owner);
    return QApplication::activeWindow();
}

// "desc|mask;mask|desc|mask" to "desc (mask mask);;desc (mask)".
QString QtFilter(const std::string& filter)
{
    // The parts are taken in pairs, description then masks; a trailing part without a mask is
    // dropped by the loop bound.
    const QStringList parts = QStr(filter).split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString masks = parts[i + 1];
        masks.replace(QLatin1Char(';'), QLatin1Char(' '));
        QString desc = parts[i];
        // A description that already names its masks in parentheses is cut before them, since the
        // masks are appended here: "Images (*.png;*.bmp)|*.png;*.bmp" becomes "Images (*.png
        // *.bmp)".
        const qsizetype paren = desc.indexOf(QLatin1Char('('));
        if (paren >= 0)
            desc = desc.left(paren).trimmed();
        // Without its own description the masks serve as both: "*.txt|*.txt" gives "*.txt
        // (*.txt)".
        if (desc.isEmpty() || desc == masks)
            out << QStringLiteral("%1 (%1)").arg(masks);
        else
            out << QStringLiteral("%1 (%2)").arg(desc, masks);
    }
    return out.join(QStringLiteral(";;"));
}

}  // namespace

int TQtDialogDriver::MessageBox(const std::string& text, const std::string& caption, uint32_t flags, void* owner)
{
    QMessageBox box(OwnerWidget(owner));
    box.setWindowTitle(QStr(caption));
    box.setText(QStr(text));
    // The icon is chosen from the high nibble of flags and the button set from the low nibble,
    // each as a single value, not as separate bits.
    switch (flags & 0xF0u) {
    case kMbIconError: box.setIcon(QMessageBox::Critical); break;
    case kMbIconQuestion: box.setIcon(QMessageBox::Question); break;
    case kMbIconWarning: box.setIcon(QMessageBox::Warning); break;
    case kMbIconInformation: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    // Each choice ties a Qt standard button to the caption shown on it and the result code
    // returned for it.
    struct Choice { QMessageBox::StandardButton button; const char* text; int result; };
    std::vector<Choice> choices;
    switch (flags & 0x0Fu) {
    case kMbOkCancel: choices = {{QMessageBox::Ok, "确定", kIdOk}, {QMessageBox::Cancel, "取消", kIdCancel}}; break;
    case kMbYesNoCancel:
        choices = {{QMessageBox::Yes, "是", kIdYes}, {QMessageBox::No, "否", kIdNo},
                   {QMessageBox::Cancel, "取消", kIdCancel}};
        break;
    case kMbYesNo: choices = {{QMessageBox::Yes, "是", kIdYes}, {QMessageBox::No, "否", kIdNo}}; break;
    default: choices = {{QMessageBox::Ok, "确定", kIdOk}}; break;
    }
    // Adding standard buttons keeps their Qt roles while the text is replaced with the captions
    // listed above.
    for (const Choice& c : choices)
        box.addButton(c.button)->setText(QString::fromUtf8(c.text));
    if (flags & kMbTopmost)
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // exec returns the standard button that was pressed, which is matched back to its result code.
    const int pressed = box.exec();
    for (const Choice& c : choices)
        if (pressed == c.button)
            return c.result;
    // When exec's result matches no listed button, it counts as OK if OK is the only button and as
    // Cancel otherwise.
    return choices.size() == 1 ? kIdOk : kIdCancel;
}

bool TQtDialogDriver::FileDialog(TFileDialogRequest& request)
{
    // The dialog is parented to the active window, since the request carries no owner.
    QFileDialog dlg(QApplication::activeWindow(), QStr(request.title), QStr(request.initialDir),
                    QtFilter(request.filter));
    dlg.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving accepts any name; opening requires existing files, and several only when multiSelect
    // is set.
    dlg.setFileMode(request.save ? QFileDialog::AnyFile
                                 : (request.multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile));
    // Qt's overwrite question appears only for a save that asks for it.
    if (!request.save || !request.overwritePrompt)
        dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!request.defaultExt.empty())
        dlg.setDefaultSuffix(QStr(request.defaultExt));
    if (!request.fileName.empty())
        dlg.selectFile(QStr(request.fileName));
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // The first selected file also becomes fileName, so a single-file caller can read just that
    // field.
    request.files.clear();
    for (const QString& f : dlg.selectedFiles())
        request.files.push_back(StdStr(f));
    // An accepted dialog with no file selected still reports failure.
    if (request.files.empty())
        return false;
    request.fileName = request.files.front();
    return true;
}

bool TQtDialogDriver::FontDialog(platform::TFont& font)
{
    // Qt's font dialog has no colour; the watermark font needs one, so a colour button joins it.
    QDialog dlg(QApplication::activeWindow());
    dlg.setWindowTitle(QStringLiteral("字体"));
    // The QFontDialog is embedded as a plain child widget without its own buttons, so the outer
    // dialog's OK and Cancel decide the result.
    auto* fonts = new QFontDialog(ToQFont(font), &dlg);
    fonts->setWindowFlags(Qt::Widget);
    fonts->setOptions(QFontDialog::NoButtons);
    // The starting point size is raised to at least 1, since the font's size may be zero or
    // negative.
    QFont start = ToQFont(font);
    start.setPointSize(std::max(1, font.Size()));
    fonts->setCurrentFont(start);
    // The colour is edited in a local copy and written to font only after OK, so Cancel leaves
    // font unchanged.
    platform::TColor color = font.Color;
    auto* colorButton = new QPushButton(QStringLiteral("颜色..."), &dlg);
    // The button's text colour shows the current choice.
    auto paintButton = [&] {
        colorButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(ToQColor(color).name()));
    };
    paintButton();
    QObject::connect(colorButton, &QPushButton::clicked, &dlg, [&] {
        // An invalid colour means the colour dialog was cancelled, and the previous choice stays.
        const QColor c = QColorDialog::getColor(ToQColor(color), &dlg);
        if (c.isValid()) {
            color = FromQColor(c);
            paintButton();
        }
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addWidget(colorButton);
    row->addStretch(1);
    row->addWidget(buttons);
    auto* layout = new QVBoxLayout(&dlg);
    layout->addWidget(fonts);
    layout->addLayout(row);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // The colour is assigned after the font so that the chosen colour is the one that stays.
    AssignFromQFont(font, fonts->currentFont());
    font.Color = color;
    return true;
}

bool TQtDialogDriver::ColorDialog(platform::TColor& color)
{
    // getColor returns an invalid colour on cancel.
    const QColor c = QColorDialog::getColor(ToQColor(color), QApplication::activeWindow());
    if (!c.isValid())
        return false;
    color = FromQColor(c);
    return true;
}

bool TQtDialogDriver::InputQuery(const std::string& caption, const std::string& prompt, std::string& value)
{
    bool ok = false;
    // ok stays false on cancel, and value is changed only when the user accepts.
    const QString answer = QInputDialog::getText(QApplication::activeWindow(), QStr(caption), QStr(prompt),
                                                 QLineEdit::Normal, QStr(value), &ok);
    if (!ok)
        return false;
    value = StdStr(answer);
    return true;
}

bool TQtDialogDriver::ChooseFolder(const std::string& caption, const std::string& initialFolder, void* owner,
                                   std::string& folder)
{
    // An empty result means cancel, so an empty folder is never returned.
    const QString chosen = QFileDialog::getExistingDirectory(OwnerWidget(owner), QStr(caption), QStr(initialFolder));
    if (chosen.isEmpty())
        return false;
    folder = StdStr(chosen);
    return true;
}

// The form runs its own modal loop, and its return value is passed through.
int TQtDialogDriver::ShowModal(TForm& form) { return form.RunModalLoop(); }

}  // namespace ui
