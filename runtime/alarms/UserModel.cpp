/*
 * Keeps one lazily created model behind a file-level pointer; after a release the next instance()
 * call creates a fresh one.
 */
#include "UserModel.h"

namespace {

UserModel *g_model = nullptr;

} // namespace

UserModel *UserModel::instance()
{
    if (!g_model)
        g_model = new UserModel;
    return g_model;
}

void UserModel::releaseInstance()
{
    delete g_model;
    g_model = nullptr;
}

bool UserModel::checkAuthority(int, bool)
{
    return false;
}
