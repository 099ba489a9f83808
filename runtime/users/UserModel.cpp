#include "UserModel.h"

namespace {

UserModel *g_model = nullptr;

} // namespace

UserModel::~UserModel()
{
    if (g_model == this)
        g_model = nullptr;
}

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

void UserModel::installInstance(UserModel *model)
{
    if (model == g_model)
        return;
    delete g_model;
    g_model = model;
}

bool UserModel::checkAuthority(int, bool)
{
    return false;
}

QString UserModel::currentUserName() const
{
    return QString();
}

void UserModel::logonGroup(int groupId, int)
{
    if (m_currentGroup.exchange(groupId) == groupId)
        return;
    emit logon();
    emit userChanged();
}
