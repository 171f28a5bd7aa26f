#pragma once
// Window tests need one QApplication for the whole executable (offscreen platform).
#include <QApplication>

// Returns the process's application object, creating it on first use.
QApplication& testApplication();
