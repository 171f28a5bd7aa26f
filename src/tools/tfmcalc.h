#pragma once
// The calculator window: an expression typed or put together with its keys, evaluated by
// Ttools01::CalculateExpression, with the value (or the reason it has none) and the numbers it read.
#include <QDialog>

class QLineEdit;
class QPushButton;
class WorksheetContext;

class Tfmcalc : public QDialog {
    Q_OBJECT
public:
    Tfmcalc(WorksheetContext& context, const QString& argument, QWidget* parent = nullptr);

    QLineEdit* edexp10 = nullptr;
    QLineEdit* edresult2 = nullptr;
    QLineEdit* edset2 = nullptr;
    QPushButton* btgo10 = nullptr;
    QPushButton* SpeedButton14 = nullptr; // backspace
    QPushButton* SpeedButton19 = nullptr; // clear
    // The key that appends `key` to the expression ("0".."9", ".", "(", ")", "+", "-", "*", "/").
    QPushButton* keyButton(QChar key) const;

    // Enter: evaluates the expression and shows the value or the error, and the numbers read.
    void evaluate();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setExpression(const QString& text);
};
