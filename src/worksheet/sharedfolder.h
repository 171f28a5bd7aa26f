#pragma once
// At start-up, tells the user when another running Quillmate uses the same working folder: both
// keep their settings in one Quillmate.ini, and each exit writes back only what that run changed.
class RecoveryStore;

// Shows the notice when another run holds a lock in the store's folder; returns whether it did.
bool NoticeOtherInstance(const RecoveryStore& store);
