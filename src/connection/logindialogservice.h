#pragma once
// The main window's login: shows Tfmlogin over it and hands back the outcome and record.
#include "app/childwindows.h"

class LoginDialogService : public LoginService {
public:
    int login(Tfmmain& main, db::ConnectParams& record) override;
};
