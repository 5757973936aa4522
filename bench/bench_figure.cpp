// placeholder: replace me
