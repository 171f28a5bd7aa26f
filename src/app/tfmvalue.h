#pragma once
// The value viewer: a modal text window for one value, a statement or a generated text, with Save,
// Close and (when a caller enables it) Update.
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

class Tfmvalue : public QDialog {
    Q_OBJECT
public:
    explicit Tfmvalue(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    void setEditable(bool editable);
    void setUpdateEnabled(bool enabled);
    // Whether the window was left through Update.
    bool updated() const { return m_updated; }

    QPlainTextEdit* edvalue = nullptr;
    QPushButton* bt1 = nullptr;
    QPushButton* bt3 = nullptr;
    QPushButton* btupdate = nullptr;

private:
    void save();

    bool m_updated = false;
};
