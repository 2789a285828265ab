// The new copy's way into generation 0 of one destination.
#pragma once

#include <string>

class GenerationShift;

// The copy is written under a temporary name beside the generations, flushed
// to the disk and put in place only then; the oldest generation is set aside
// instead of deleted until then, so a failure at any step leaves every
// generation as it was.  What a killed run left behind shows up as a move
// that finds its name taken or a gap the shift finds, and is cleared then: no
// call looks for it while there is none.  Unless committed, the temporary
// copy is removed when this goes out of scope.
class NewGeneration {
public:
    NewGeneration(std::string baseName, int keepCount);
    NewGeneration(const NewGeneration&) = delete;
    NewGeneration& operator=(const NewGeneration&) = delete;
    ~NewGeneration();

    // The database under the temporary name, writable.
    bool MakeCopy(const char* databasePath);
    // Rotates the generations and renames the complete copy to generation 0.
    bool Commit(const std::string& generationZero);

private:
    bool ReplaceGenerationZero(const std::string& generationZero);
    bool SetOldestAside();
    void SettleSetAside(const GenerationShift& shift);
    void ReturnLeftover();
    bool EveryGenerationThere() const;

    std::string baseName_;
    int keepCount_;
    std::string temporary_;
    std::string setAside_;
    std::string oldest_;
    bool oldestSetAside_ = false;
    bool committed_ = false;
};
