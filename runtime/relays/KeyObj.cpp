/*
 * Stores a hot key's screen and consults the user model only when a right is set.
 */
#include "KeyObj.h"

#include "UserModel.h"

KeyObj::KeyObj(QObject *parent)
    : QObject(parent)
{
}

void KeyObj::setScreenId(int id)
{
    if (m_screenId != id)
        m_screenId = id;
}

bool KeyObj::isAuthorized() const
{
    return m_authorizationId == -1 || userModel()->checkAuthority(m_authorizationId, true);
}
