// Names of image handles for the harness's drawing trace: kept only when
// headless is chosen, from the arguments of the calls that made the handles.
#pragma once

// LoadImageFile, on success: the handle is named by its file.
void KitNameLoadedImage(int handle, const char* fileName);
// CreateSubImage, on success: the root sheet's name and the rectangle on it.
void KitNameSubImage(int handle, int x, int y, int width, int height, int sheet);
// CreateRenderTarget, on success: "target@W,H".
void KitNameRenderTarget(int handle, int width, int height);
// Headless start-up: handles count from 0 again, so earlier names go.
void KitForgetImageNames();
