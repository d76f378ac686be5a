/*
 * Gives the loaded installation's data folder, falling back to the program folder while DataFolder
 * is still empty.
 */
#include "config/DataFolders.h"
#include "config/Installation.h"

std::wstring InstalledDataFolder()
{
    const CInstallation& installation = Installation();
    return installation.DataFolder.empty() ? installation.ProgramFolder : installation.DataFolder;
}
