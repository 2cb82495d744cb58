#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <string>
#include <vector>

namespace essais
{
/** Runs a program and collects what it printed and how it ended. */
struct Execution
{
    int code = -1;          // exit code, or 128 + signal number
    juce::String sortie;    // stdout
    juce::String erreurs;   // stderr
    long memoireMaxKo = 0;  // peak resident memory of the program
};

/** Variables the program's environment holds besides the test's own,
    or in their place. */
using Variables = std::map<std::string, std::string>;

/** Starts `programme` with `arguments` in `dossier`; its standard outputs go to files. */
class Processus
{
public:
    Processus (const juce::String& programme, const juce::StringArray& arguments, const juce::File& dossier);

    /** With arguments as bytes, which need not be UTF-8. */
    Processus (const juce::String& programme, const std::vector<std::string>& arguments, const juce::File& dossier,
               const Variables& variables = {});
    ~Processus();

    void signaler (int signal);
    int identifiant() const noexcept { return pid; }
    Execution attendre();

private:
    int pid = -1;
    juce::TemporaryFile fichierSortie, fichierErreurs;
};

inline Execution executer (const juce::String& programme, const juce::StringArray& arguments, const juce::File& dossier)
{
    return Processus (programme, arguments, dossier).attendre();
}

inline Execution executer (const juce::String& programme, const std::vector<std::string>& arguments, const juce::File& dossier,
                           const Variables& variables = {})
{
    return Processus (programme, arguments, dossier, variables).attendre();
}
}
