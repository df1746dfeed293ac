// Which dropped or pasted files go through the image import. Some platforms hand over files
// without a MIME type, so the name's extension counts as well.

const IMAGE_EXTENSION = /\.(?:png|jpe?g|gif|webp|svg|avif|heic|heif)$/i;

export function isImageFile(file: { type: string; name: string }): boolean {
  return file.type.startsWith('image/') || IMAGE_EXTENSION.test(file.name);
}
