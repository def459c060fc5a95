#pragma once

// Removes every entry of the app's private temporary folder whose name begins with "vx" (the
// copies of backup contents and the other tools' thumbnails and playback copies), and nothing
// outside it; the number of entries removed. A database copy with its "-wal" and "-shm" counts
// three.
int sweepPrivateTempCopies();
