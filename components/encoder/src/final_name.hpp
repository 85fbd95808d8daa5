// The last step of a video: the complete file, written under a hidden name, takes its own name
// or the next free one (encoder/output_names.hpp) without ever replacing a file. File systems
// and sandboxes differ in what they allow, so a name is taken the first way that works here:
// a rename that refuses to replace, else a second link and the removal of the first, else an
// empty file of our own made in the name's place and then replaced by a rename, noted beside
// the unfinished file while it stands (encoder/output_names.hpp). A video whose
// names all fail stays whole under a visible name beside them when one can be taken.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace encoder::detail {

// The file operations that taking a name needs, on entries of the open folder `folder`; each
// returns 0 or the errno.
class NamingCalls {
  public:
    virtual int RenameWithoutReplacing(int folder, const char* from, const char* to) = 0;
    virtual int Link(int folder, const char* from, const char* to) = 0;
    // Makes an empty file; fails with EEXIST when anything has the name.
    virtual int CreateEmpty(int folder, const char* name) = 0;
    virtual int Rename(int folder, const char* from, const char* to) = 0;
    virtual int Unlink(int folder, const char* name) = 0;
    // Makes or replaces the file `name` with the text, on the disk before it returns; as far
    // as it can.
    virtual void WriteNote(int folder, const char* name, const std::string& text) = 0;

  protected:
    ~NamingCalls() = default;
};

// The system's calls.
NamingCalls& SystemNamingCalls();

// The folder of `path`: "." for a bare name.
std::filesystem::path FolderOf(const std::filesystem::path& path);

// A hidden name beside `output`, ".NAME.XXXXXXXX.part" with a random part, for the file to be
// written until it is complete. NAME is shortened, never split inside a character, so that the
// whole name keeps within the folder's limit `nameLimit` (in bytes).
std::filesystem::path UnfinishedNameBeside(const std::filesystem::path& output,
                                           std::size_t nameLimit);

// The visible name under which a complete video is kept when it can take none of its own
// names: "NAME.XXXXXXXX.EXT" for the unfinished name ".NAME.EXT.XXXXXXXX.part", with the same
// random part, shortened as that one is. Empty for a name of any other form.
std::string KeptNameOf(const std::string& unfinished, const std::string& output,
                       std::size_t nameLimit);

struct FinalName {
    std::string name;   // the entry the video has now; empty when it has none of its names
    bool kept = false;  // `name` is the kept name: the video took none of its own
    int error = 0;      // why it took none of its own names (EEXIST: all are taken)
};

// Gives the complete file `unfinished` in `folder` the name `output`, or when something has
// that name the next free choice of it, or when it can take none of them the name `kept`.
// Only a name that is taken moves on to the next choice; an error that a later way may not
// meet moves on to the next way, for this name and every later one.
FinalName TakeFinalName(NamingCalls& calls, int folder, const std::string& unfinished,
                        const std::string& output, const std::string& kept);

}  // namespace encoder::detail
