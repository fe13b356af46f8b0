#pragma once
// Which symbolic link at the data file's name the program follows. Links to
// the data file are followed on purpose, but only the one that was there when
// the run started, leading where it led then: a link that someone put there
// since, in a directory others may write, would have the save replace a file
// of that person's choosing and keep it as its backup. Each link on the way
// is followed as followLinks (store/safe_replacement.h) follows it, which in a
// sticky directory that everyone may write takes only a link of this user or
// of the directory's owner.

#include <string>

// Remembers what the entry named name is now, as the start of the run finds
// it: no link, or a link and the file it leads to (or, where that file is not
// there yet, the directory it would be made in). Taking the data file's lock
// does this; for a run that looks at the data file without the lock, its
// first look does.
void noteDataFileAtStart(const std::string& name);

// Sets target to what a load or a save of the data file named name reads or
// replaces: name itself where no symbolic link is there, otherwise the file
// the link leads to, when a link was there at the start and leads to the file
// it led to then (or, where there was none, to the same name in the same
// directory). Returns 0, EACCES for a link that may not be followed, or the
// errno value of following it.
int followDataFileName(const std::string& name, std::string& target);

// True when the entry named file, where followDataFileName led, is the data
// file as the start found it or as the run's last save wrote it: the file
// whose owner, group and mode the run's new files take. One put in its place
// meanwhile is none: whoever put it there chose them.
bool isDataFileOfTheStart(const std::string& file);

// Remembers that the file named file, where the data file's name leads, is
// the one a save has just written in the place of the one before.
void noteDataFileWritten(const std::string& file);
