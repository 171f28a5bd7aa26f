#pragma once
// The value viewer: a modal text window for one value, a statement or a generated text, with Save,
// Close and (when a caller enables it) Update. The text sits in the editor control, so a value of many
// megabytes opens at once. Only Update hands an edit back: the caller writes the text when updated()
// and modified() both hold; Close and the close box never do.
//
//     Tfmvalue viewer(parent);
//     viewer.setText(value);
//     viewer.setEditable(true);
//     viewer.setUpdateEnabled(true);
//     viewer.exec();
//     if (viewer.updated() && viewer.modified()) write(viewer.text());
#include <QDialog>

#include <functional>

class QPushButton;
class TmyEditor;

class Tfmvalue : public QDialog {
    Q_OBJECT
public:
    explicit Tfmvalue(QWidget* parent = nullptr);

    // Shows `text` as it is (line breaks CR LF, LF or CR), not modified.
    void setText(const QString& text);
    // The memo's text, lines joined by CR LF.
    QString text() const;
    void setEditable(bool editable);
    void setUpdateEnabled(bool enabled);
    // Whether the window was left through Update.
    bool updated() const { return m_updated; }
    // Whether the user changed the text since setText.
    bool modified() const;
    // Save writes through `saver` (given the chosen file, it returns an error text) instead of writing the
    // memo's lines: a large object's own bytes, say. `filter` is the save dialog's filter then.
    void setSaver(std::function<QString(const QString& path)> saver, const QString& filter);

    TmyEditor* edvalue = nullptr;
    QPushButton* bt1 = nullptr;
    QPushButton* bt3 = nullptr;
    QPushButton* btupdate = nullptr;

private:
    void save();

    bool m_updated = false;
    std::function<QString(const QString&)> m_saver;
    QString m_saverFilter;
};
