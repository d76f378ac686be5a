/*
 * Picks the installation's data folder, or the program folder when no data folder is set.
 */
#include "exclusions/DataFolders.h"
#include "app/Installation.h"

std::wstring InstalledDataFolder()
{
    const CInstallation& installation = Installation();
    return installation.DataFolder.empty() ? installation.ProgramFolder : installation.DataFolder;
}
