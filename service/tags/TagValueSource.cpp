/*
 * Default answers for sources that neither request reads nor track recipe texts.
 */
#include "TagValueSource.h"

TagValueSource::~TagValueSource() = default;

int TagValueSource::requestTagByName(const QString &)
{
    return -1;
}

void TagValueSource::addRecipeTextTag(int)
{
}
