/*
 * A dialog with empty handlers of its own; showing it runs QDialog's handling.
 */
#include "uEditHDays.h"

THolidayForm::THolidayForm(QWidget* parent) : QDialog(parent) {}

void THolidayForm::FormShow() {}

void THolidayForm::bOkClick() {}

void THolidayForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
}
