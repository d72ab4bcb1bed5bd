// Hidden files beside the target, renamed into place once complete.
#include "output_file.h"

#include "host_error.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#include <filesystem>

namespace vhost
{
namespace
{
namespace fs = std::filesystem;

std::string reason (int error)
{
    return std::strerror (error);
}

juce::File absoluteFile (const std::string& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (path));
}

// Gives the finished file the target's name unless something already has it. The kernel
// checks and renames in one step, so a file that appeared during a long render is safe too.
bool renameWithoutReplacing (const std::string& source, const std::string& target)
{
    if (renameat2 (AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without that rename: a hard link fails just as well on an existing name.
    if (link (source.c_str(), target.c_str()) != 0)
        return false;
    unlink (source.c_str());
    return true;
}

// The hidden files not yet in place, where a signal handler can reach them: fixed slots of
// plain characters and lock-free flags, as nothing else may be touched there.
struct UnfinishedFile
{
    std::atomic<bool> taken { false }, ready { false };
    char path[4096] {};
};
UnfinishedFile unfinished[64];

int rememberUnfinished (const std::string& path)
{
    if (path.size() >= sizeof (UnfinishedFile::path))
        return -1;
    for (int slot = 0; slot < (int) std::size (unfinished); ++slot)
    {
        bool free = false;
        if (unfinished[slot].taken.compare_exchange_strong (free, true))
        {
            std::memcpy (unfinished[slot].path, path.c_str(), path.size() + 1);
            unfinished[slot].ready = true;
            return slot;
        }
    }
    return -1;   // more in flight than slots: those few are left as before
}

void forgetUnfinished (int slot)
{
    if (slot < 0)
        return;
    unfinished[slot].ready = false;
    unfinished[slot].taken = false;
}

extern "C" void removeUnfinishedAndStop (int signalNumber)
{
    for (auto& file : unfinished)
        if (file.ready)
            unlink (file.path);
    signal (signalNumber, SIG_DFL);
    raise (signalNumber);
}

// A new hidden name beside the target, created empty with the permissions any new file
// gets here (the umask decides), so a result that replaces nothing looks like any other.
// Its name is remembered before the file exists: an interruption that came between the
// two would leave it behind.
juce::File makeHiddenFileBeside (const juce::File& target, int& slot)
{
    const auto folder = target.getParentDirectory();
    for (int attempt = 0;; ++attempt)
    {
        const auto name = "." + target.getFileNameWithoutExtension() + "_temp"
                          + juce::String::toHexString (juce::Random::getSystemRandom().nextInt())
                          + target.getFileExtension();
        const auto candidate = folder.getChildFile (name);
        slot = rememberUnfinished (candidate.getFullPathName().toStdString());
        const auto descriptor = open (candidate.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0)
        {
            close (descriptor);
            return candidate;
        }
        const auto error = errno;
        forgetUnfinished (slot);
        slot = -1;
        if (error != EEXIST || attempt == 100)
            throw UsageError ("cannot write into the folder " + folder.getFullPathName().toStdString() + ": "
                              + reason (error));
    }
}
} // namespace

void removeUnfinishedOutputsWhenInterrupted()
{
    for (const auto signalNumber : { SIGINT, SIGTERM, SIGHUP })
        signal (signalNumber, removeUnfinishedAndStop);
}

void refuseToReplace (const std::string& path)
{
    throw UsageError (path + " already exists; add --overwrite to replace it");
}

OutputFile::OutputFile (const std::string& pathAsNamed, ExistingFile whenExisting)
    : path (pathAsNamed), target (absoluteFile (pathAsNamed)), existing (whenExisting)
{
    if (! target.getParentDirectory().isDirectory())
        throw UsageError ("output folder does not exist: " + target.getParentDirectory().getFullPathName().toStdString());
    if (target.isDirectory())
        throw UsageError ("output is a directory: " + path);
    if (existing == ExistingFile::keep && (target.exists() || target.isSymbolicLink()))
        refuseToReplace (path);
    if (target.isSymbolicLink())
    {
        std::error_code error;
        const auto linked = fs::canonical (target.getFullPathName().toStdString(), error);
        if (error)
            throw UsageError (path + " is a symbolic link to a missing file; name the file itself as the output");
        target = juce::File (linked.string());
    }
    temporary = makeHiddenFileBeside (target, unfinishedSlot);
}

OutputFile::~OutputFile()
{
    if (! committed)
        temporary.deleteFile();
    forgetUnfinished (unfinishedSlot);
}

void OutputFile::write (const std::vector<char>& bytes)
{
    if (! temporary.replaceWithData (bytes.data(), bytes.size()))
        throw UsageError ("could not write " + path + ": " + reason (errno));
}

void OutputFile::commit()
{
    const auto from = temporary.getFullPathName().toStdString(), to = target.getFullPathName().toStdString();
    if (existing == ExistingFile::replace)
    {
        struct stat replaced {};
        if (stat (to.c_str(), &replaced) == 0)
        {
            // The owner can change only for root, the group only to one of ours: where the
            // system refuses, the file stays ours, as a copy would.
            const bool ownerKept = chown (from.c_str(), replaced.st_uid, replaced.st_gid) == 0;
            if (! ownerKept && chown (from.c_str(), (uid_t) -1, replaced.st_gid) != 0)
                errno = 0;
            chmod (from.c_str(), replaced.st_mode & 07777);
        }
        if (rename (from.c_str(), to.c_str()) != 0)
            throw UsageError ("could not replace " + path + ": " + reason (errno));
    }
    else if (! renameWithoutReplacing (from, to))
    {
        if (errno == EEXIST)
            refuseToReplace (path);
        throw UsageError ("could not write " + path + ": " + reason (errno));
    }
    committed = true;
    forgetUnfinished (unfinishedSlot);
    unfinishedSlot = -1;
}
} // namespace vhost
