#ifndef SYSTEMALARMTEXT_H
#define SYSTEMALARMTEXT_H

#include <QString>

// The operator's text of a system alarm in the current language: a content
// that starts with "__#ARG#__" carries the arguments of the id's message
// ("##"-separated, optionally "__#ERROR#__" and an error code); any other
// content is already the text. Reentrant.
QString composeSystemAlarmText(const QString &content, int id);

// The untranslated message of a system-alarm id; empty for an unknown id.
const char *systemAlarmTemplate(int id);

#endif
