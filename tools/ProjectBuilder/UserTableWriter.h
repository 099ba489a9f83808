#ifndef USERTABLEWRITER_H
#define USERTABLEWRITER_H

#include "ProjectFileWriter.h"

// Writes the project's users into the project database "runtime.db": the
// tables "authorizations", "groups" and "Users", passwords in clear text as
// the PC tool writes them (the runtime stores them hashed at the first
// logon). Description:
//
//   "users": {
//     "shortLayout": false,   // true: the five columns of projects before 1.2.0.1
//     "authorizations": [ { "id": 1, "number": 1 } ],
//     "groups": [ { "id": 1, "rights": 3, "name": "Managers" } ],
//     "list": [ { "id": 1, "name": "admin", "password": "1234", "group": 1, "logoff": 0,
//                 "comment": "", "grade": 0, "changeable": true } ]
//   }
class UserTableWriter : public ProjectFileWriter
{
public:
    bool write(const QJsonObject &description, const QString &projectFolder, ResourceBundle &bundle,
               QString *error) override;
};

#endif
